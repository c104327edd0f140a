/*
 * Wires a viewport and its content into a scroll area and switches scrolling per axis by comparing
 * their sizes. awake finds the children, adds the components and hooks the content's dimension
 * callback; start makes the first comparison, and the callback repeats it later through the same
 * method.
 */
#include "shell/ui/UIScrollView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RectTransform.h"
#include "engine/core/World.h"
#include "engine/ui/ScrollRect.h"
#include "shell/ui/UIScrollContent.h"

namespace GameLib::ui {

void UIScrollView::awake() {
    engine::GameObject* go = gameObject();
    engine::Transform* viewport = go->transform()->find("Viewport");
    engine::Transform* content = go->transform()->find("Viewport/Content");
    _viewRect = viewport ? viewport->gameObject()->rectTransform() : nullptr;
    _contentRect = content ? content->gameObject()->rectTransform() : nullptr;
    if (!_viewRect || !_contentRect) {
        // Both pointers are checked before a component is added, so a failed setup leaves
        // _scrollRect null and OnContentSizeChange returns early.
        go->world().log().error("UIScrollView on '" + go->name() +
                                "' needs UI children \"Viewport\" and \"Viewport/Content\"; it does nothing");
        return;
    }
    _scrollRect = viewport->gameObject()->addComponent<engine::ui::ScrollRect>();
    if (_scrollRect) {
        _scrollRect->setHorizontal(false);
        _scrollRect->setVertical(false);
        _scrollRect->setDecelerationRate(0.1f);
        _scrollRect->setContent(_contentRect);
    }
    _content = content->gameObject()->addComponent<UIScrollContent>();
    // Not through onSizeChange: that one stays silent when the content returns to its size of
    // creation, and scrolling must come back on then.
    if (_content) {
        // The callback is stored in the content's component, not in this one, so it holds a Ref
        // and checks it instead of capturing a bare this.
        engine::Ref<UIScrollView> self(this);
        _content->onDimensionsChange = [self] {
            if (UIScrollView* view = self.get()) view->OnContentSizeChange();
        };
    }
}

void UIScrollView::start() {
    OnContentSizeChange();
}

void UIScrollView::OnContentSizeChange() {
    engine::ui::ScrollRect* scroll = _scrollRect;
    if (!scroll || !scroll->alive() || !_viewRect || !_contentRect) return;
    engine::Rect view = _viewRect->rect();
    engine::Vec2 size = _contentRect->sizeDelta();
    // The comparison is strict: content exactly as high as the viewport does not scroll.
    if (size.y > view.height) {
        scroll->setVertical(true);
    } else {
        // Puts the content back at its top, since the user may have scrolled it before it shrank.
        scroll->setVerticalNormalizedPosition(1);
        scroll->setVertical(false);
    }
    if (size.x > view.width) {
        scroll->setHorizontal(true);
    } else {
        scroll->setHorizontalNormalizedPosition(1);
        scroll->setHorizontal(false);
    }
}

}  // namespace GameLib::ui
