#pragma once

#include "engine/pipeline/VolumeComponent.h"

// How strongly the screen distortion effect displaces the image along x and y.
class DistortionGlobal : public engine::VolumeComponentOf<DistortionGlobal> {
public:
    static constexpr const char* kTypeName = "DistortionGlobal";

    engine::BoolParameter enableEffect{true, true};
    engine::FloatParameter DistortFactorX{0, false};
    engine::FloatParameter DistortFactorY{0, false};

    DistortionGlobal();
    bool IsActive() const override { return enableEffect.value(); }
    bool IsTileCompatible() const override { return false; }
};
