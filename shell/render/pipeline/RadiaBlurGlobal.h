#pragma once

#include "engine/pipeline/VolumeComponent.h"

// The radial blur: its centre in screen fractions, sample count, strength, downsampling factor
// and how much of the blurred image is blended over the original.
class RadiaBlurGlobal : public engine::VolumeComponentOf<RadiaBlurGlobal> {
public:
    static constexpr const char* kTypeName = "RadiaBlurGlobal";

    engine::BoolParameter enableEffect{true, true};
    engine::FloatParameter RadiaBlurX{0.5f, false};
    engine::FloatParameter RadiaBlurY{0.5f, false};
    engine::FloatParameter RadiaBlurLoop{1, false};
    engine::FloatParameter RadiaBlurBlur{0, false};
    engine::FloatParameter RadiaBlurDownsample{1, false};
    engine::ClampedFloatParameter RadiaBlurInstensity{0.5f, 0, 1, false};

    RadiaBlurGlobal();
    bool IsActive() const override { return enableEffect.value(); }
    bool IsTileCompatible() const override { return false; }

    // Each stores into the parameter of the same name, with its clamping; the override flags
    // stay as they are.
    void setRadiaBlurX(float blurX) { RadiaBlurX.setValue(blurX); }
    void setRadiaBlurY(float blurY) { RadiaBlurY.setValue(blurY); }
    void setRadiaBlurLoop(float blurLoop) { RadiaBlurLoop.setValue(blurLoop); }
    void setRadiaBlurBlur(float blurBlur) { RadiaBlurBlur.setValue(blurBlur); }
    void setRadiaBlurDownsample(float blurDownsample) { RadiaBlurDownsample.setValue(blurDownsample); }
    void setRadiaBlurInstensity(float radiaBlurInstensity) {
        RadiaBlurInstensity.setValue(radiaBlurInstensity);
    }
};
