#include "shell/ui/UIScrollContent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RectTransform.h"
#include "engine/core/World.h"
#include "engine/script/ScriptCall.h"

namespace GameLib::ui {

namespace {

// The engine's tolerance for equal vectors, as a squared distance.
constexpr float kSamePosition = 9.9999994e-11f;

float squaredDistance(engine::Vec3 a, engine::Vec3 b) {
    engine::Vec3 d = a - b;
    return engine::Vec3::dot(d, d);
}

}  // namespace

void UIScrollContent::awake() {
    _transform = gameObject()->rectTransform();
    if (!_transform) {
        gameObject()->world().log().error("UIScrollContent on '" + gameObject()->name() +
                                          "' needs a UI object with a rect transform");
        return;
    }
    _rect = _transform->rect();
    _oldPosition = _transform->localPosition();
}

void UIScrollContent::onRectTransformDimensionsChange() {
    if (onDimensionsChange) onDimensionsChange();
    // Compared with the rectangle of creation, which is never updated: every change away from it
    // fires, a change back to it does not.
    if (_transform && _transform->rect() != _rect && onSizeChange) {
        auto event = onSizeChange;  // a listener may replace it
        event->invoke();
    }
}

void UIScrollContent::update() {
    if (!_transform || !onPositionChange.isSet()) return;
    engine::Vec3 now = _transform->localPosition();
    if (squaredDistance(now, _oldPosition) >= kSamePosition) {
        onPositionChange.call();
        _oldPosition = _transform->localPosition();
    }
}

}  // namespace GameLib::ui
