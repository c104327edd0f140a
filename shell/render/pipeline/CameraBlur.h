#pragma once

#include "engine/pipeline/VolumeComponent.h"

// How far the camera blur spreads, in pixels of the screen, along x and y.
class CameraBlur : public engine::VolumeComponentOf<CameraBlur> {
public:
    static constexpr const char* kTypeName = "CameraBlur";

    engine::MinFloatParameter blurAmountX{0, 0, false};
    engine::MinFloatParameter blurAmountY{0, 0, false};

    CameraBlur();
    // Blurs only when both amounts are positive.
    bool IsActive() const override;
    bool IsTileCompatible() const override { return false; }
};
