/*
 * Answers a renderer's questions about bounds and submesh count from a shared mesh, with default
 * bounds and no submeshes while none is set.
 */
#pragma once

#include <memory>

#include "engine/gfx/Mesh.h"
#include "engine/gfx/Renderer.h"

namespace engine {

// Draws a mesh: submesh i with material i.
class MeshRenderer : public Renderer {
public:
    const char* typeName() const override { return "MeshRenderer"; }

    std::shared_ptr<Mesh> mesh;

    Bounds localBounds() const override { return mesh ? mesh->bounds() : Bounds{}; }
    int submeshCount() const override { return mesh ? mesh->subMeshCount() : 0; }
    void drawSubmesh(const Matrix4x4& localToWorld, Material* material, int submesh) const override;
    // Null also when the renderer has property values of its own.
    const Mesh* instancedMesh() const override {
        return propertyBlock().values().empty() ? mesh.get() : nullptr;
    }
};

}  // namespace engine
