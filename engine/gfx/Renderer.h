#pragma once

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Bounds.h"
#include "engine/core/Matrix4x4.h"

namespace engine {

class Engine;
class Material;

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
    // Whether some camera saw it in the last rendered frame.
    bool isVisible() const { return visible_; }

protected:
    // Enabling and disabling keep the engine's list of renderers.
    void onEnable() final;
    void onDisable() final;

private:
    friend class SceneCulling;
    std::vector<std::shared_ptr<Material>> materials_;
    bool visible_ = false;
    bool seen_ = false;  // by a camera of the frame being rendered
    bool registered_ = false;
};

}  // namespace engine
