#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/VertexHelper.h"
#include "shell/ui/RichTextLinks.h"

// The mesh side of the rich-text components: what they change in the generated text mesh and
// how a click finds its link. Vertex indices are those of the parse (RichTextLinks.h).
namespace GameLib::ui {

// The generator left fewer than four vertices per code unit of the output text: it skipped tags
// and whitespace, so the compact indices apply.
inline bool usesCompactLayout(int vertexCount, size_t outputLength) {
    return static_cast<long long>(vertexCount) < static_cast<long long>(outputLength) * 4;
}

// Collapses each placeholder quad whose last vertex is listed onto its first vertex's position
// (so it draws nothing) and reports the last vertex's position, in order. Entries that point past
// the mesh, or before its first quad, are skipped.
void hideImagePlaceholders(engine::ui::VertexHelper& mesh, const std::vector<int>& lastVertices,
                           std::vector<engine::Vec2>& positions);

// One rectangle per line of the vertices s..e: a vertex left of the box so far (by more than 0.1)
// starts a new line. Cut at the mesh's end; nothing when s is past it. A start before the first
// vertex is taken from vertex 0.
void measureLineBoxes(const engine::ui::VertexHelper& mesh, int s, int e, std::vector<engine::Rect>& boxes);

// Appends one underline quad below every box: the dash glyph's quad (its texels), tinted and
// stretched over the box's bottom edge, 2 units below to 3 above, 4.5 % wider at each end.
// `scratch` is the component's own four vertices.
void addUnderline(engine::ui::VertexHelper& mesh, const std::vector<engine::Rect>& boxes,
                  engine::Color32 color, const engine::ui::UIVertex (&dash)[4],
                  engine::ui::UIVertex (&scratch)[4]);

// 1-based number of the first link (in text order, then box order) whose boxes hold `point`;
// 0 when none does.
template <class Info>
int hitLink(const std::vector<Info>& links, engine::Vec2 point) {
    for (size_t i = 0; i < links.size(); ++i)
        for (const engine::Rect& r : links[i].boxes)
            if (r.contains(point)) return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace GameLib::ui
