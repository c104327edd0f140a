/*
 * Hands one submesh to Graphics::drawMesh, with the renderer's property block only if it holds
 * values; without a mesh nothing is drawn.
 */
#include "engine/gfx/MeshRenderer.h"

#include "engine/gfx/Graphics.h"

namespace engine {

void MeshRenderer::drawSubmesh(const Matrix4x4& localToWorld, Material* material, int submesh) const {
    if (!mesh) return;
    const ShaderPropertyBlock& own = propertyBlock();
    Graphics::drawMesh(*mesh, localToWorld, material, submesh, -1, own.values().empty() ? nullptr : &own);
}

}  // namespace engine
