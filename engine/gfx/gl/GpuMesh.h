#pragma once

#include <cstdint>
#include <vector>

#include "engine/gfx/Mesh.h"

namespace engine {

// A mesh's GL objects: one interleaved vertex buffer with every attribute (absent ones get their
// defaults), one index buffer with the submeshes back to back, and the vertex array tying them.
struct GpuMesh {
    struct Range {
        uint32_t first;  // in indices
        uint32_t count;
    };
    uint64_t generation = 0;
    uint64_t version = 0;
    unsigned vao = 0, vertexBuffer = 0, indexBuffer = 0;
    unsigned indexType = 0;  // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT
    uint32_t indexSize = 2;
    std::vector<Range> submeshes;
};

namespace gl {

GpuMesh* createMesh(uint64_t generation);
void deleteMesh(GpuMesh* gpu);
// Uploads the mesh into the buffers; the vertex array is left bound. Throws std::logic_error for a
// mesh whose arrays disagree.
void uploadMesh(GpuMesh& gpu, const Mesh& mesh);

}  // namespace gl

}  // namespace engine
