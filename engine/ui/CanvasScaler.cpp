/*
 * Works out a scale factor from the mode, the screen size and a reference resolution, and hands it
 * to the root Canvas on the same object. Setters store their value and go through changed(), which
 * reaches the canvas by way of apply() while the component is active. Disabling sets the canvas
 * back to 1.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

float CanvasScaler::scaleForScreen(Vec2 screen, Vec2 reference, ScreenMatchMode mode, float match) {
    // Written as a negated test so that NaN sizes also give 1; past it, the divisions and
    // logarithms get positive values.
    if (!(screen.x > 0 && screen.y > 0 && reference.x > 0 && reference.y > 0)) return 1;
    float byWidth = screen.x / reference.x, byHeight = screen.y / reference.y;
    switch (mode) {
        case ScreenMatchMode::Expand:
            return std::min(byWidth, byHeight);
        case ScreenMatchMode::Shrink:
            return std::max(byWidth, byHeight);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // Blending in log space keeps a half-way match symmetric: doubling one side and halving the
    // other gives 1, where a linear blend would not.
    float t = std::clamp(match, 0.0f, 1.0f);
    // A 1600x600 screen against 800x600 gives ratios 2 and 1, so logs 1 and 0; with t = 0.5 the
    // result is 2^0.5, about 1.41.
    float logWidth = std::log2(byWidth), logHeight = std::log2(byHeight);
    return std::exp2(logWidth + (logHeight - logWidth) * t);
}

void CanvasScaler::setUiScaleMode(ScaleMode mode) {
    scaleMode_ = mode;
    changed();
}

void CanvasScaler::setScaleFactor(float factor) {
    if (!(factor > 0) || !std::isfinite(factor)) return;
    scaleFactor_ = factor;
    changed();
}

void CanvasScaler::setReferenceResolution(Vec2 resolution) {
    referenceResolution_ = resolution;
    changed();
}

void CanvasScaler::setScreenMatchMode(ScreenMatchMode mode) {
    matchMode_ = mode;
    changed();
}

void CanvasScaler::setMatchWidthOrHeight(float match) {
    // Clamping would let NaN through, so a value that is not finite becomes 0, which matches the
    // width.
    match_ = std::isfinite(match) ? std::clamp(match, 0.0f, 1.0f) : 0.0f;
    changed();
}

float CanvasScaler::factorFor(int screenWidth, int screenHeight) const {
    if (scaleMode_ == ScaleMode::ConstantPixelSize) return scaleFactor_;
    return scaleForScreen({static_cast<float>(screenWidth), static_cast<float>(screenHeight)},
                          referenceResolution_, matchMode_, match_);
}

Canvas* CanvasScaler::canvas() const {
    Canvas* c = getComponent<Canvas>();
    return c && c->isRootCanvas() ? c : nullptr;
}

void CanvasScaler::apply() {
    Canvas* c = canvas();
    Engine* engine = Engine::currentOrNull();
    if (!c || !engine) return;
    c->setScaleFactor(factorFor(engine->screen().width(), engine->screen().height()));
}

void CanvasScaler::changed() {
    // While inactive the new value is just stored; onEnable applies it later.
    if (isActiveAndEnabled()) apply();
}

void CanvasScaler::onDisable() {
    if (Canvas* c = canvas()) c->setScaleFactor(1);
}

}  // namespace engine::ui
