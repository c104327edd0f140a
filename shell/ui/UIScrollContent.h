#pragma once

#include <functional>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/script/ScriptFunction.h"
#include "engine/ui/UIEvent.h"

namespace engine {
class RectTransform;
}

namespace GameLib::ui {

// Reports changes of a scroll area's content: onSizeChange when its rectangle changes to one
// that differs from the rectangle it had at creation, onPositionChange (a script function) in
// the first frame after it moved.
class UIScrollContent : public engine::Behaviour {
public:
    const char* typeName() const override { return "UIScrollContent"; }

    // Created with the component; scripts add listeners. Shared with the scripts that hold it;
    // a script may put another event in its place (nil: none).
    std::shared_ptr<engine::ui::UIEvent<>> onSizeChange = std::make_shared<engine::ui::UIEvent<>>();
    engine::script::ScriptFunction onPositionChange;
    // For the scroll view that owns this content: called on every change of the rectangle, also
    // one back to the rectangle of creation, which onSizeChange does not report.
    std::function<void()> onDimensionsChange;

    engine::RectTransform* _transform = nullptr;
    engine::Rect _rect;
    engine::Vec3 _oldPosition;

protected:
    void awake() override;
    void update() override;
    void onRectTransformDimensionsChange() override;
};

}  // namespace GameLib::ui
