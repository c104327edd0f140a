/*
 * Keeps a volume listed with its engine's VolumeManager while enabled; a priority change marks the
 * sorted order stale only during that time.
 */
#include "engine/pipeline/Volume.h"

#include "engine/pipeline/VolumeManager.h"

namespace engine {

void Volume::setPriority(float priority) {
    priority_ = priority;
    if (registered_) VolumeManager::of(engine()).markDirty();
}

void Volume::onEnable() {
    VolumeManager::of(engine()).add(*this);
    registered_ = true;
}

void Volume::onDisable() {
    VolumeManager::of(engine()).remove(*this);
    registered_ = false;
}

}  // namespace engine
