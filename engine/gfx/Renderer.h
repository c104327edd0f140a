#pragma once

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/gfx/Bounds.h"

namespace engine {

class Material;
class World;

// What draws an object: its materials (one per submesh) and the box it fills. Cameras find the
// enabled renderers of their world through enabledRenderers(), without walking the scene.
//
// The materials are shared assets: changing one changes every renderer that uses it.
class Renderer : public Behaviour {
public:
    ~Renderer() override;
    const char* typeName() const override { return "Renderer"; }

    const std::vector<std::shared_ptr<Material>>& materials() const { return materials_; }
    void setMaterials(std::vector<std::shared_ptr<Material>> materials) { materials_ = std::move(materials); }
    // The first material; setting it replaces the first and keeps the others.
    std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front(); }
    void setSharedMaterial(std::shared_ptr<Material> material);

    // The box in its object's space, and around it in the world.
    virtual Bounds localBounds() const = 0;
    Bounds bounds() const;
    // Whether some camera saw it in the last rendered frame.
    bool isVisible() const { return visible_; }

    // Enabled renderers on active objects of `world`, in the order they were enabled.
    static const std::vector<Renderer*>& enabledRenderers(const World& world);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class SceneCulling;
    std::vector<std::shared_ptr<Material>> materials_;
    bool visible_ = false;
    bool seen_ = false;        // by a camera of the frame being rendered
    bool registered_ = false;
    const World* world_ = nullptr;  // where it registered
};

}  // namespace engine
