#pragma once

#include "engine/core/Math.h"

namespace engine::ui {

// One vertex of a UI mesh, in the element's local space (y up, units of the canvas).
//
// Text meshes keep the glyph atlas page that uv0 refers to in uv1.x, so that a component which
// copies a vertex's attributes (to hide a quad, or to draw an underline through a glyph's texels)
// keeps sampling the right page. Other meshes leave uv1 at zero.
struct UIVertex {
    Vec3 position;
    Color32 color{255, 255, 255, 255};
    Vec2 uv0;  // GPU convention: v = 0 at the bottom of the texture
    Vec2 uv1;
    Vec3 normal{0, 0, -1};
    Vec4 tangent{1, 0, 0, -1};

    constexpr bool operator==(const UIVertex&) const = default;
    static constexpr UIVertex simpleVert() { return {}; }
};

}  // namespace engine::ui
