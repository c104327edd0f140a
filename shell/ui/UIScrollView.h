#pragma once

#include "engine/core/Behaviour.h"

namespace engine {
class RectTransform;
namespace ui {
class ScrollRect;
}
}  // namespace engine

namespace GameLib::ui {

class UIScrollContent;

// Makes a scroll area of an object with a child "Viewport" and a grandchild "Viewport/Content":
// at creation the viewport gets a scroll view (both axes off, deceleration rate 0.1) whose content
// is "Content", and the content a UIScrollContent. Then, before the first frame and whenever the
// content's size changes, an axis scrolls only when the content is larger than the viewport on it;
// otherwise it is shown from its top (left) and does not scroll.
class UIScrollView : public engine::Behaviour {
public:
    const char* typeName() const override { return "UIScrollView"; }

    // Turns each axis on when the content is larger than the viewport on it, else shows the start.
    void OnContentSizeChange();

    engine::RectTransform* _viewRect = nullptr;
    engine::ui::ScrollRect* _scrollRect = nullptr;
    UIScrollContent* _content = nullptr;
    engine::RectTransform* _contentRect = nullptr;

protected:
    void awake() override;
    void start() override;
};

}  // namespace GameLib::ui
