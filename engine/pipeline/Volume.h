#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/pipeline/VolumeProfile.h"

namespace engine {

// Puts a profile's settings into the volume stacks of the cameras it reaches. A global volume
// reaches every camera; a local one the cameras inside the colliders of its object (boxes,
// spheres, capsules), fading in linearly over `blendDistance` outside them. Volumes blend in ascending
// priority, each towards its own values by its weight (times the fade of a local one), so the highest
// priority applies last.
class Volume : public Behaviour {
public:
    const char* typeName() const override { return "Volume"; }

    bool isGlobal = true;
    // 0..1; values outside are clamped when blending.
    float weight = 1;
    // World units outside the colliders over which a local volume fades in; 0: no fade.
    float blendDistance = 0;
    std::shared_ptr<VolumeProfile> sharedProfile;

    float priority() const { return priority_; }
    void setPriority(float priority);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    float priority_ = 0;
    bool registered_ = false;
};

}  // namespace engine
