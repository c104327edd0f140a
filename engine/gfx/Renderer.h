#pragma once

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Bounds.h"
#include "engine/core/Matrix4x4.h"
#include "engine/gfx/ShaderPropertyBlock.h"

namespace engine {

class Engine;
class Material;
class Mesh;
class Texture;
struct QuadVertex;
struct StreamedQuads;

// What draws an object: its materials (one per submesh) and the box it fills. Cameras find the
// enabled renderers through Engine::renderers(), without walking the scene.
//
// The materials are shared assets: changing one changes every renderer that uses it.
class Renderer : public Behaviour {
public:
    ~Renderer() override;
    const char* typeName() const override { return "Renderer"; }

    const std::vector<std::shared_ptr<Material>>& materials() const { return materials_; }
    void setMaterials(std::vector<std::shared_ptr<Material>> materials) { materials_ = std::move(materials); }
    // The first material; setting it replaces the first and keeps the others.
    std::shared_ptr<Material> sharedMaterial() const {
        return materials_.empty() ? nullptr : materials_.front();
    }
    void setSharedMaterial(std::shared_ptr<Material> material);

    // The box in its object's space, and around it in the world.
    virtual Bounds localBounds() const = 0;
    // The parts drawn one by one, each with the material of the same index (the last material
    // for parts beyond the list).
    virtual int submeshCount() const { return 0; }
    // Draws one part into the bound target, every pass of `material` in order.
    virtual void drawSubmesh(const Matrix4x4& /*localToWorld*/, Material* /*material*/,
                             int /*submesh*/) const {}
    Bounds bounds() const;

    // Values of this renderer's own that go over its materials' (one object tinted among many
    // that share a material). A renderer that has any is drawn on its own, never in a batch.
    ShaderPropertyBlock& propertyBlock() { return propertyBlock_; }
    const ShaderPropertyBlock& propertyBlock() const { return propertyBlock_; }
    // Within the transparent queues, lower orders draw first, before the distance is looked at.
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }

    // How renderers next to each other in the draw order share a draw. A renderer whose parts are
    // one mesh drawn at its object's matrix names that mesh: equal ones draw as instances.
    virtual const Mesh* instancedMesh() const { return nullptr; }
    // A renderer that draws one quad put together on the CPU names the texture it samples as
    // _MainTex: equal ones draw their quads together, through the first one's drawQuads.
    // appendQuad writes its four vertices in the world.
    virtual const Texture* quadTexture() const { return nullptr; }
    virtual void appendQuad(const Matrix4x4& /*localToWorld*/, QuadVertex* /*out*/) const {}
    virtual void drawQuads(const StreamedQuads& /*quads*/, Material* /*material*/) const {}

    // Whether some camera saw it in the last rendered frame.
    bool isVisible() const { return visible_; }

protected:
    // Enabling and disabling keep the engine's list of renderers.
    void onEnable() final;
    void onDisable() final;

private:
    friend class SceneCulling;
    std::vector<std::shared_ptr<Material>> materials_;
    ShaderPropertyBlock propertyBlock_;
    int sortingOrder_ = 0;
    bool visible_ = false;
    bool seen_ = false;  // by a camera of the frame being rendered
    bool registered_ = false;
};

}  // namespace engine
