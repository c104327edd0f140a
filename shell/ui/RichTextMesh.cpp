/*
 * Reworks a generated text mesh and measures parts of it. Placeholder quads are collapsed while
 * their positions are handed back, and a vertex range becomes line rectangles, which addUnderline
 * can then turn into extra quads at the mesh's end.
 */
#include "shell/ui/RichTextMesh.h"

#include <algorithm>

namespace GameLib::ui {

using engine::Rect;
using engine::Vec2;
using engine::Vec3;
using engine::ui::UIVertex;
using engine::ui::VertexHelper;

void hideImagePlaceholders(VertexHelper& mesh, const std::vector<int>& lastVertices,
                           std::vector<Vec2>& positions) {
    positions.clear();
    int n = mesh.currentVertCount();
    UIVertex last, first;
    for (int d : lastVertices) {
        // A skipped entry adds no position, so the indices of positions need not match those of
        // lastVertices.
        if (d >= n || d < 3) continue;
        mesh.populateUIVertex(last, d);
        positions.push_back({last.position.x, last.position.y});
        mesh.populateUIVertex(first, d - 3);
        UIVertex collapsed = last;
        collapsed.position = first.position;
        // The first vertex is already in place, so three are rewritten: for d = 7 these are 7, 6
        // and 5.
        for (int i = d; i > d - 3; --i) mesh.setUIVertex(collapsed, i);
    }
}

namespace {
struct Bounds {
    Vec2 min, max;
    explicit Bounds(Vec3 p) : min{p.x, p.y}, max{p.x, p.y} {}
    void grow(Vec3 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    Rect rect() const { return {min.x, min.y, max.x - min.x, max.y - min.y}; }
};
}  // namespace

void measureLineBoxes(const VertexHelper& mesh, int s, int e, std::vector<Rect>& boxes) {
    boxes.clear();
    int n = mesh.currentVertCount();
    if (s >= n) return;
    s = std::max(s, 0);
    const std::vector<UIVertex>& v = mesh.vertices();
    Bounds b(v[static_cast<size_t>(s)].position);
    for (int i = s; i <= e && i < n; ++i) {
        Vec3 p = v[static_cast<size_t>(i)].position;
        // Compared with the box's left edge, not the previous vertex, so a quad returning to its
        // own left side splits nothing. With the edge at 10, x = 9.95 widens the box and x = 9.8
        // starts a new one.
        if (p.x < b.min.x && b.min.x - p.x > 0.1f) {
            boxes.push_back(b.rect());
            b = Bounds(p);
        } else {
            b.grow(p);
        }
    }
    boxes.push_back(b.rect());
}

void addUnderline(VertexHelper& mesh, const std::vector<Rect>& boxes, engine::Color32 color,
                  const UIVertex (&dash)[4], UIVertex (&scratch)[4]) {
    for (const Rect& r : boxes) {
        // A box 200 wide gives g = 9, so its underline is 218 wide.
        auto g = static_cast<float>(static_cast<double>(r.width) * 0.045);
        const Vec3 corners[4] = {{r.x - g, r.y - 2, 0},
                                 {r.x + r.width + g, r.y - 2, 0},
                                 {r.x + r.width + g, r.y + 3, 0},
                                 {r.x - g, r.y + 3, 0}};
        for (int k = 0; k < 4; ++k) {
            scratch[k] = dash[k];
            scratch[k].color = color;
            scratch[k].position = corners[k];
        }
        mesh.addUIVertexQuad(scratch);
    }
}

}  // namespace GameLib::ui
