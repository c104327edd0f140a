#include "engine/pipeline/VolumeManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/pipeline/AdditionalCameraData.h"
#include "engine/pipeline/Volume.h"
#include "engine/pipeline/VolumeShapes.h"

namespace engine {

namespace {

// A priority that is not a number goes last, so the sort always has a strict order.
float orderKey(const Volume& v) {
    float p = v.priority();
    return std::isnan(p) ? std::numeric_limits<float>::infinity() : p;
}

bool seesLayer(int32_t layerMask, int layer) {
    return layer >= 0 && layer < 32 && (static_cast<uint32_t>(layerMask) >> layer) & 1u;
}

// How much of a volume reaches `position`: its weight, times the fade of a local volume.
// 0 where it does not reach.
float reach(const Volume& volume, Vec3 position) {
    float weight = std::clamp(volume.weight, 0.0f, 1.0f);
    if (!(weight > 0)) return 0;  // NaN included
    if (volume.isGlobal) return weight;
    std::optional<float> distance = distanceToVolumeShapes(*volume.gameObject(), position);
    if (!distance) return 0;
    float blend = std::max(volume.blendDistance, 0.0f);
    if (*distance <= 0) return weight;
    if (!(*distance < blend)) return 0;
    return weight * (1 - *distance / blend);
}

}  // namespace

VolumeManager& VolumeManager::of(Engine& engine) {
    // Kept per engine address: an engine's volumes all leave as it shuts down, so a later
    // engine at the same address finds an empty manager.
    static std::vector<std::pair<Engine*, std::unique_ptr<VolumeManager>>> managers;
    for (auto& [e, manager] : managers) {
        if (e == &engine) return *manager;
    }
    managers.emplace_back(&engine, std::make_unique<VolumeManager>());
    return *managers.back().second;
}

void VolumeManager::add(Volume& volume) {
    for (const Entry& e : entries_) {
        if (e.volume == &volume) return;
    }
    entries_.push_back({&volume, nextSequence_++});
    dirty_ = true;
}

void VolumeManager::remove(Volume& volume) {
    std::erase_if(entries_, [&volume](const Entry& e) { return e.volume == &volume; });
    std::erase(ordered_, &volume);
}

const std::vector<Volume*>& VolumeManager::volumes() {
    if (dirty_) {
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            float pa = orderKey(*a.volume), pb = orderKey(*b.volume);
            if (pa != pb) return pa < pb;
            return a.sequence < b.sequence;
        });
        ordered_.clear();
        for (const Entry& e : entries_) ordered_.push_back(e.volume);
        dirty_ = false;
    }
    return ordered_;
}

VolumeStack& VolumeManager::stackOf(Camera& camera) {
    AdditionalCameraData* data = AdditionalCameraData::of(camera);
    if (!data->volumeStack) data->volumeStack = std::make_shared<VolumeStack>();
    return *data->volumeStack;
}

VolumeStack& VolumeManager::update(Camera& camera) {
    AdditionalCameraData* data = AdditionalCameraData::of(camera);
    if (!data->volumeStack) data->volumeStack = std::make_shared<VolumeStack>();
    update(*data->volumeStack, camera.transform()->position(), data->volumeLayerMask);
    current_ = data->volumeStack;
    return *data->volumeStack;
}

void VolumeManager::update(VolumeStack& stack, Vec3 position, int32_t layerMask) {
    stack.reset();
    for (Volume* volume : volumes()) {
        // Destroyed this frame: it leaves the list at the end of the frame.
        if (!volume->alive() || !seesLayer(layerMask, volume->gameObject()->layer())) continue;
        const VolumeProfile* profile = volume->sharedProfile.get();
        if (!profile) continue;
        float t = reach(*volume, position);
        if (t <= 0) continue;
        for (const auto& component : profile->components()) {
            if (component->active) stack.blend(*component, t);
        }
    }
}

}  // namespace engine
