#pragma once

#include "engine/pipeline/VolumeComponent.h"

// The strength of the colour dispersion effect.
class DispersionGlobal : public engine::VolumeComponentOf<DispersionGlobal> {
public:
    static constexpr const char* kTypeName = "DispersionGlobal";

    engine::BoolParameter enableEffect{true, true};
    engine::ClampedFloatParameter Scale{0, 0, 0.01f, false};

    DispersionGlobal();
    bool IsActive() const override { return enableEffect.value(); }
    bool IsTileCompatible() const override { return false; }

    // Stores into the parameter with its clamping; the override flag stays as it is.
    void setScale(float scale) { Scale.setValue(scale); }
};
