#include "engine/gfx/Renderer.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// Main thread only, as every scene call. Entries go when a world's last renderer leaves.
std::unordered_map<const World*, std::vector<Renderer*>>& registry() {
    static std::unordered_map<const World*, std::vector<Renderer*>> lists;
    return lists;
}

void unregister(const World* world, Renderer* renderer) {
    auto it = registry().find(world);
    if (it == registry().end()) return;
    std::erase(it->second, renderer);
    if (it->second.empty()) registry().erase(it);
}

}  // namespace

Renderer::~Renderer() {
    if (registered_) unregister(world_, this);
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.push_back(std::move(material));
    } else {
        materials_.front() = std::move(material);
    }
}

Bounds Renderer::bounds() const { return localBounds().transformed(transform()->localToWorldMatrix()); }

const std::vector<Renderer*>& Renderer::enabledRenderers(const World& world) {
    static const std::vector<Renderer*> none;
    auto it = registry().find(&world);
    return it == registry().end() ? none : it->second;
}

void Renderer::onEnable() {
    if (registered_) return;
    world_ = &gameObject()->world();
    registry()[world_].push_back(this);
    registered_ = true;
}

// A renderer that stops drawing is no longer seen; its object hears of it unless it is going.
void Renderer::onDisable() {
    if (registered_) unregister(world_, this);
    registered_ = false;
    seen_ = false;
    if (!visible_) return;
    visible_ = false;
    GameObject* object = gameObject();
    if (object && object->alive()) object->world().sendToObject(*object, ObjectCall::BecameInvisible);
}

}  // namespace engine
