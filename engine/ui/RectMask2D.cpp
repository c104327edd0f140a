/*
 * Finds the upright box of screen pixels around a rectangle's four corners and tests pointers
 * against that same box, so hits agree with the clipping area even when the rectangle is turned.
 */
#include "engine/ui/RectMask2D.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/ScreenPoint.h"

namespace engine::ui {

Rect RectMask2D::screenRect() const {
    const RectTransform* rt = gameObject() ? gameObject()->rectTransform() : nullptr;
    if (!rt) return {};
    Rect r = rt->rect();
    const Vec2 corners[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}};
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        auto p = localPointToScreenPoint(*rt, corners[i]);
        if (!p) return {};
        // The first corner seeds all four edges, since starting from zeros would stretch the box
        // to the screen's origin.
        x0 = i == 0 ? p->x : std::min(x0, p->x);
        y0 = i == 0 ? p->y : std::min(y0, p->y);
        x1 = i == 0 ? p->x : std::max(x1, p->x);
        y1 = i == 0 ? p->y : std::max(y1, p->y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectMask2D::isRaycastLocationValid(Vec2 screenPoint, Camera*) const {
    return screenRect().contains(screenPoint);
}

}  // namespace engine::ui
