#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/pipeline/VolumeStack.h"

namespace engine {

class Camera;
class Engine;
class Volume;

// The enabled volumes of one engine and the blending of camera stacks from them. Volumes add
// and remove themselves as they are enabled and disabled, so a frame never searches the scene.
// Main thread.
class VolumeManager {
public:
    static VolumeManager& of(Engine& engine);

    // Ascending priority, equal priorities in the order the volumes were enabled.
    const std::vector<Volume*>& volumes();
    void add(Volume& volume);
    void remove(Volume& volume);
    // A volume's priority changed.
    void markDirty() { dirty_ = true; }

    // The camera's stack (made on first use and kept with the camera).
    VolumeStack& stackOf(Camera& camera);
    // Recomputes the camera's stack from its position and volume layer mask, and makes it the
    // current stack.
    VolumeStack& update(Camera& camera);
    // Recomputes `stack` for a point and the layers it sees (one bit per layer).
    void update(VolumeStack& stack, Vec3 position, int32_t layerMask);

    // The stack updated last: the one of the camera being rendered; nullptr before any update
    // or when that camera is gone.
    VolumeStack* stack() const { return current_.lock().get(); }

private:
    struct Entry {
        Volume* volume;
        uint64_t sequence;
    };
    std::vector<Entry> entries_;
    std::vector<Volume*> ordered_;
    uint64_t nextSequence_ = 0;
    bool dirty_ = false;
    std::weak_ptr<VolumeStack> current_;
};

}  // namespace engine
