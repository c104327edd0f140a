/*
 * Passes a submesh draw on to Graphics, or does nothing while mesh is null.
 */
#include "engine/gfx/MeshRenderer.h"

#include "engine/gfx/Graphics.h"

namespace engine {

void MeshRenderer::drawSubmesh(const Matrix4x4& localToWorld, Material* material, int submesh) const {
    if (mesh) Graphics::drawMesh(*mesh, localToWorld, material, submesh);
}

}  // namespace engine
