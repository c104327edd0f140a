/*
 * Keeps a mesh's copy on the GPU. createMesh() makes the GL objects and records the vertex layout
 * once; uploadMesh() can then refill the buffers again and again without touching that layout, and
 * notes which version of the mesh it copied. deleteMesh() frees the struct as well, so the pointer
 * is dead afterwards.
 */
#include "engine/gfx/gl/GpuMesh.h"

#include <GLES3/gl3.h>

#include <cstddef>
#include <stdexcept>

#include "engine/gfx/GraphicsDevice.h"

namespace engine::gl {

namespace {

// Locations: 0 position, 1 normal, 2 uv, 3 colour.
struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    Color32 color;
};
// 12 + 12 + 8 + 4 bytes, without padding: this size is also the stride between vertices in the
// buffer.
static_assert(sizeof(Vertex) == 36);

}  // namespace

GpuMesh* createMesh(uint64_t generation) {
    auto* gpu = new GpuMesh;
    gpu->generation = generation;
    glGenVertexArrays(1, &gpu->vao);
    glGenBuffers(1, &gpu->vertexBuffer);
    glGenBuffers(1, &gpu->indexBuffer);
    // Bound first, because the vertex array records the index buffer binding itself, while the
    // vertex buffer is recorded by each glVertexAttribPointer call below.
    glBindVertexArray(gpu->vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu->vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->indexBuffer);
    auto attribute = [](GLuint location, GLint size, GLenum type, GLboolean normalized, size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, type, normalized, sizeof(Vertex),
                              reinterpret_cast<const void*>(offset));
    };
    attribute(0, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, position));
    attribute(1, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, normal));
    attribute(2, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, uv));
    // Normalized: bytes 0 to 255 reach the shader as 0.0 to 1.0.
    attribute(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, color));
    return gpu;
}

void deleteMesh(GpuMesh* gpu) {
    GraphicsDevice* device = GraphicsDevice::current();
    // GL names belong to the device that made them. After a change of device the same number may
    // stand for another object, so then only the struct is freed.
    if (device && device->generation() == gpu->generation) {
        device->forgetVertexArray(gpu->vao);
        glDeleteVertexArrays(1, &gpu->vao);
        GLuint buffers[] = {gpu->vertexBuffer, gpu->indexBuffer};
        glDeleteBuffers(2, buffers);
    }
    delete gpu;
}

void uploadMesh(GpuMesh& gpu, const Mesh& mesh) {
    // Checked before anything is changed, so a rejected mesh leaves the earlier upload and its
    // version as they were.
    if (std::string problem = mesh.problem(); !problem.empty()) throw std::logic_error(problem);
    const auto& positions = mesh.vertices();
    const auto& normals = mesh.normals();
    const auto& uv = mesh.uv();
    const auto& colors = mesh.colors();
    std::vector<Vertex> vertices(positions.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i] = {positions[i], normals.empty() ? Vec3{0, 0, -1} : normals[i],
                       uv.empty() ? Vec2{} : uv[i],
                       colors.empty() ? Color32{255, 255, 255, 255} : Color32::from(colors[i])};
    }
    bool wide = mesh.indexFormat() == IndexFormat::UInt32;
    gpu.indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    gpu.indexSize = wide ? 4 : 2;
    gpu.submeshes.clear();
    std::vector<uint32_t> wideIndices;
    std::vector<uint16_t> narrowIndices;
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& indices = mesh.triangles(s);
        // Counted in indices, not bytes: submeshes of 6 and 3 indices become {0, 6} and {6, 3}.
        uint32_t first = static_cast<uint32_t>(wide ? wideIndices.size() : narrowIndices.size());
        gpu.submeshes.push_back({first, static_cast<uint32_t>(indices.size())});
        if (wide) {
            wideIndices.insert(wideIndices.end(), indices.begin(), indices.end());
        } else {
            for (uint32_t i : indices) narrowIndices.push_back(static_cast<uint16_t>(i));
        }
    }
    // This also brings back the array's index buffer as GL_ELEMENT_ARRAY_BUFFER; the vertex buffer
    // is not restored with it and needs its own bind.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    if (wide) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(wideIndices.size() * 4),
                     wideIndices.data(), GL_STATIC_DRAW);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrowIndices.size() * 2),
                     narrowIndices.data(), GL_STATIC_DRAW);
    }
    gpu.version = mesh.version();
}

}  // namespace engine::gl
