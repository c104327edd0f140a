#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine::ui {

class Canvas;

// Sets the scale factor of the root canvas on its object: at once when enabled or changed, and
// every frame, so that a change of screen size is followed. Disabled, it leaves the canvas at 1.
class CanvasScaler : public Behaviour {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    const char* typeName() const override { return "CanvasScaler"; }

    // The factor for a screen against a reference resolution:
    //   MatchWidthOrHeight: 2 ^ lerp(log2(W / refW), log2(H / refH), match), match 0 = width, 1 = height;
    //   Expand: the smaller of the two ratios (the whole reference stays visible);
    //   Shrink: the larger one.
    // Sizes that are not positive give 1.
    static float scaleForScreen(Vec2 screen, Vec2 reference, ScreenMatchMode mode, float match);

    ScaleMode uiScaleMode() const { return scaleMode_; }
    void setUiScaleMode(ScaleMode mode);
    // Used in constant pixel size mode.
    float scaleFactor() const { return scaleFactor_; }
    void setScaleFactor(float factor);
    Vec2 referenceResolution() const { return referenceResolution_; }
    void setReferenceResolution(Vec2 resolution);
    ScreenMatchMode screenMatchMode() const { return matchMode_; }
    void setScreenMatchMode(ScreenMatchMode mode);
    float matchWidthOrHeight() const { return match_; }
    // Clamped to [0, 1].
    void setMatchWidthOrHeight(float match);

    // The factor this scaler gives for a screen size.
    float factorFor(int screenWidth, int screenHeight) const;
    // Applies the factor for the current engine's screen.
    void apply();

protected:
    void onEnable() override { apply(); }
    void update() override { apply(); }
    void onDisable() override;

private:
    void changed();
    Canvas* canvas() const;

    ScaleMode scaleMode_ = ScaleMode::ConstantPixelSize;
    float scaleFactor_ = 1;
    Vec2 referenceResolution_{800, 600};
    ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
    float match_ = 0;
};

}  // namespace engine::ui
