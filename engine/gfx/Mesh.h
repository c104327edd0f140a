#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Bounds.h"
#include "engine/core/Math.h"
#include "engine/gfx/GpuPart.h"

namespace engine {

enum class IndexFormat { UInt16, UInt32 };

struct GpuMesh;

// Vertices with optional normals, texture coordinates and colours, and triangle lists in submeshes.
//
// Conventions: the world is left-handed (x right, y up, z forward); the front of a triangle is the
// side from which its vertices run clockwise, and its normal is cross(b - a, c - a). Texture
// coordinate (0, 0) is the bottom-left of an image.
//
// Each optional array is empty or has one entry per vertex; a mesh whose arrays disagree, or whose
// triangles name missing vertices, is refused when it is drawn (std::logic_error). The GPU copy is
// made at the first draw and made again after any change. Main thread only.
class Mesh : public Asset {
public:
    explicit Mesh(std::string name = {});

    const char* typeName() const override { return "Mesh"; }

    const std::vector<Vec3>& vertices() const { return vertices_; }
    // Recalculates the bounds.
    void setVertices(std::vector<Vec3> vertices);
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    const std::vector<Vec3>& normals() const { return normals_; }
    void setNormals(std::vector<Vec3> normals);
    const std::vector<Vec2>& uv() const { return uv_; }
    void setUV(std::vector<Vec2> uv);
    const std::vector<Color>& colors() const { return colors_; }
    void setColors(std::vector<Color> colors);

    // UInt16 holds indices below 65536 only: setting it, or such indices under it, throws
    // std::invalid_argument.
    IndexFormat indexFormat() const { return indexFormat_; }
    void setIndexFormat(IndexFormat format);
    // Submeshes added are empty; those removed drop their triangles. At least 1.
    int subMeshCount() const { return static_cast<int>(submeshes_.size()); }
    void setSubMeshCount(int count);
    // Three indices a triangle. Throws std::out_of_range for a missing submesh and
    // std::invalid_argument for a count that is not a multiple of 3.
    const std::vector<uint32_t>& triangles(int submesh = 0) const;
    void setTriangles(std::vector<uint32_t> indices, int submesh = 0);

    const Bounds& bounds() const { return bounds_; }
    void setBounds(const Bounds& bounds) { bounds_ = bounds; }
    void recalculateBounds();
    // Smooth normals: each vertex takes the area-weighted sum of its triangles' normals.
    // std::logic_error for a mesh whose arrays disagree.
    void recalculateNormals();
    // Drops vertices, attributes and triangles; keeps the submesh count at 1.
    void clear();

    // Grows with every change, so that the GPU copy knows when to refresh.
    uint64_t version() const { return version_; }
    // The arrays agree and the triangles are in range; otherwise a message saying what is wrong.
    std::string problem() const;

    // Built-in meshes, each a new mesh. Quad: 1 x 1 in the xy plane facing -z. Plane: 10 x 10 in the
    // xz plane facing +y, 10 x 10 cells. Cube: 1 x 1 x 1, 24 vertices with face normals. Sphere:
    // diameter 1, `segments` around and `rings` from pole to pole.
    static std::shared_ptr<Mesh> createQuad();
    static std::shared_ptr<Mesh> createPlane();
    static std::shared_ptr<Mesh> createCube();
    static std::shared_ptr<Mesh> createSphere(int segments = 24, int rings = 16);

private:
    friend class GraphicsDevice;
    void changed() { ++version_; }

    std::vector<Vec3> vertices_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uv_;
    std::vector<Color> colors_;
    std::vector<std::vector<uint32_t>> submeshes_;
    IndexFormat indexFormat_ = IndexFormat::UInt16;
    Bounds bounds_;
    uint64_t version_ = 1;
    GpuPart<GpuMesh> gpu_;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace engine
