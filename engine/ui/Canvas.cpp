#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasRegistry.h"

namespace engine::ui {

std::vector<Canvas*> canvasesInDrawOrder(const World& world) {
    auto* registry = world.engine().services().find<CanvasRegistry>();
    return registry ? registry->rootsInDrawOrder() : std::vector<Canvas*>{};
}

// A canvas whose object never ran its disable call (the engine went first) leaves no trace.
Canvas::~Canvas() {
    if (!registered_ || !gameObject()) return;
    if (auto* registry = engine().services().find<CanvasRegistry>()) registry->remove(this);
}

void Canvas::setScaleFactor(float factor) {
    // The negated comparison also rejects NaN. The factor is a divisor in refreshLayout, so zero
    // must never be stored.
    if (!(factor > 0) || !std::isfinite(factor) || factor == scaleFactor_) return;
    scaleFactor_ = factor;
    refreshLayout();
}

RectTransform* Canvas::rectTransform() const {
    return gameObject() ? gameObject()->rectTransform() : nullptr;
}

const Canvas* Canvas::rootCanvas() const {
    const Canvas* root = this;
    // Walks to the very top instead of stopping at the first hit, so the outermost enabled canvas
    // wins.
    for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent()) {
        auto* c = t->gameObject()->getComponent<Canvas>();
        if (c && c->enabled()) root = c;
    }
    return root;
}

bool Canvas::isRootCanvas() const {
    return rootCanvas() == this;
}

void Canvas::refreshLayout(int screenWidth, int screenHeight) {
    if (RectTransform* rt = fitToScreen(screenWidth, screenHeight)) rt->layOutChanged();
}

RectTransform* Canvas::fitToScreen(int screenWidth, int screenHeight) {
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
    RectTransform* rt = rectTransform();
    if (!rt) return nullptr;
    if (isRootCanvas()) {
        float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
        Vec2 pivot = rt->pivot();
        rt->setLocalRotation(Quat::identity());
        rt->setLocalScale({scaleFactor_, scaleFactor_, 1});
        rt->setLocalPosition({pivot.x * w, pivot.y * h, 0});
        // Setting the same size would lay the canvas out again for nothing.
        if (Vec2 size{w / scaleFactor_, h / scaleFactor_}; !(rt->sizeDelta() == size)) rt->setSizeDelta(size);
    }
    return rt;
}

void Canvas::refreshLayout() {
    if (Engine* engine = Engine::currentOrNull()) {
        refreshLayout(engine->screen().width(), engine->screen().height());
    } else {
        // With no current engine, the last size passed in is used again.
        refreshLayout(screenWidth_, screenHeight_);
    }
}

Affine2 Canvas::localToScreen(const Transform& element) const {
    RectTransform* rt = rectTransform();
    if (!rt) return Affine2::identity();
    // The element's origin and unit axes carried up to the canvas in one walk: points move with
    // the whole transform, axes without the translation.
    Vec3 o{0, 0, 0}, ex{1, 0, 0}, ey{0, 1, 0};
    // Stops before the canvas's own transform, whose scale is applied by toPixels instead;
    // including it here would scale twice.
    for (const Transform* t = &element; t && t != rt; t = t->parent()) {
        Vec3 s = t->localScale();
        Quat q = t->localRotation();
        if (q == Quat::identity()) {
            o = Vec3::scale(s, o);
            ex = Vec3::scale(s, ex);
            ey = Vec3::scale(s, ey);
        } else {
            o = q.rotate(Vec3::scale(s, o));
            ex = q.rotate(Vec3::scale(s, ex));
            ey = q.rotate(Vec3::scale(s, ey));
        }
        o = o + t->localPosition();
    }
    // Each row holds the x or y parts of both axes and the origin; z is dropped.
    Affine2 toCanvas{ex.x, ey.x, o.x, ex.y, ey.y, o.y};
    // Canvas units to pixels, flipping y so that the canvas's top edge lands on row 0.
    Rect r = rt->rect();
    float s = scaleFactor_;
    // For a 960x540 rect centred on its pivot at factor 2, x is -480 and yMax 270: the top left
    // corner maps to (0, 0), and y = -270 to row 1080.
    Affine2 toPixels{s, 0, -s * r.x, 0, -s, s * r.yMax()};
    // The right-hand matrix applies first: element to canvas, then canvas to pixels.
    return toPixels * toCanvas;
}

void Canvas::awake() {
    // Only logs; the other methods cope with a null rect transform.
    if (!rectTransform() && gameObject()) {
        gameObject()->world().log().error("Canvas on '" + gameObject()->name() +
                                          "' needs a UI object with a rect transform; nothing will be drawn");
    }
}

void Canvas::onEnable() {
    if (!registered_) engine().services().get<CanvasRegistry>().add(this);
    registered_ = true;
    // All of it, once: what it holds may have been laid out by no canvas so far.
    Engine* engine = Engine::currentOrNull();
    RectTransform* rt = engine ? fitToScreen(engine->screen().width(), engine->screen().height())
                               : fitToScreen(screenWidth_, screenHeight_);
    if (rt) rt->refreshLayout();
}

void Canvas::onDisable() {
    if (registered_) engine().services().get<CanvasRegistry>().remove(this);
    registered_ = false;
}

}  // namespace engine::ui
