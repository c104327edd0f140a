/*
 * Runs rich text through link parsing, indexing and the real text generator, so tests can set
 * computed indices against the mesh. settingsFor picks the vertex layout, and Generated keeps the
 * text, links, indices and mesh made with it. drawnQuads then walks a vertex range of that mesh
 * and skips the quads degenerate finds collapsed to one point.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/ui/TextGenerator.h"
#include "engine/ui/VertexHelper.h"
#include "shell/ui/RichTextLinks.h"
#include "shell/ui/Utf16.h"

namespace GameLib::ui::test {

using engine::ui::TextGenerationSettings;
using engine::ui::TextGenerator;
using engine::ui::UIVertex;
using engine::ui::VertexHelper;
using engine::ui::VertexLayout;

inline TextGenerationSettings settingsFor(VertexLayout layout, engine::Vec2 extents = {1000, 400}) {
    TextGenerationSettings s;
    s.fontSize = 20;
    s.generationExtents = extents;
    s.vertexLayout = layout;
    return s;
}

// A rich text parsed as LinkImageTextII parses it and laid out by the real generator.
struct Generated {
    std::u16string output;
    std::vector<HrefInfo> links;
    std::vector<int> images, images2;
    VertexHelper mesh;

    Generated(std::u16string_view markup, const TextGenerationSettings& settings) {
        std::u16string builder;
        DrawnIndex drawn;
        parseLinkRecords(markup, builder, links);
        output = builder;
        // Needs the links and text that parseLinkRecords has just filled in.
        indexImagesAndLinks(output, links, images, images2, drawn);
        TextGenerator g;
        g.populate(toUtf8(output), settings);
        mesh.assign(g.verts());
    }
};

inline bool degenerate(const UIVertex* q) {
    return q[0].position == q[1].position && q[0].position == q[2].position && q[0].position == q[3].position;
}

// Top-left corners of the quads first/4 .. last/4 that draw something.
inline std::vector<engine::Vec3> drawnQuads(const VertexHelper& mesh, int first, int last) {
    std::vector<engine::Vec3> out;
    const auto& v = mesh.vertices();
    // last is inclusive: first 8 and last 19 visit 8, 12 and 16. The second bound stops at the end
    // of a shorter mesh.
    for (int i = first; i + 3 <= last && i + 3 < static_cast<int>(v.size()); i += 4)
        if (!degenerate(&v[static_cast<size_t>(i)])) out.push_back(v[static_cast<size_t>(i)].position);
    return out;
}

}  // namespace GameLib::ui::test
