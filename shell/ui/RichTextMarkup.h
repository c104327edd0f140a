#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "shell/ui/Pattern16.h"

// The text side of the rich-text components: link and image markup, the output text handed to
// the text generator, and where each link and image lies among the generated vertices.
// All positions and lengths count UTF-16 code units; a character outside the BMP counts two.
namespace GameLib::ui {

// The three patterns, compiled once per process on first use.
struct RichTextPatterns {
    Pattern16 href;          // <a href=T u=0|1 ucolor=#RRGGBB>text</a>
    Pattern16 image;         // <quad name=N size=S width=W/>
    Pattern16 vertexFilter;  // any tag, or a run of spaces, line feeds, carriage returns, tabs
    static const RichTextPatterns& get();
};

// The groups of one link match, handed to the record maker of parseLinks.
struct LinkMatch {
    int matchIndex;              // where the link text starts in the output text
    std::u16string_view target;  // group 1
    bool underline;              // group 2 is "1"
    std::u16string_view colour;  // group 3, "#RRGGBB"
    std::u16string_view text;    // group 4
};

// Replaces every well-formed link of `input` by its bare text, writing the output into `builder`
// (cleared first) and calling `onLink(const LinkMatch&)` once per link, in text order.
template <class OnLink>
void parseLinks(std::u16string_view input, std::u16string& builder, OnLink&& onLink) {
    builder.clear();
    size_t cursor = 0;
    RichTextPatterns::get().href.forEachMatch(input, [&](const Pattern16::Match& m) {
        builder.append(input.substr(cursor, m.start() - cursor));
        LinkMatch link{static_cast<int>(builder.size()), m.group(input, 1), input[m.start(2)] == u'1',
                       m.group(input, 3), m.group(input, 4)};
        onLink(static_cast<const LinkMatch&>(link));
        builder.append(link.text);
        cursor = m.end();
    });
    builder.append(input.substr(cursor));
}

// "#RRGGBB" as an opaque colour. An absent or malformed string gives opaque white.
engine::Color hexToColor(std::optional<std::u16string_view> hex);
// A colour as 8-bit channels: each clamped to 0..1, times 255, rounded half to even.
engine::Color32 toColor32(engine::Color c);

// Drawn indices of an output text: a position minus the summed lengths of the vertex-filter
// matches that begin before it (a match that begins before and reaches past is taken whole).
class DrawnIndex {
public:
    void reset(std::u16string_view outputText);
    int at(int position) const;

private:
    std::vector<int> starts_;   // filter match starts, ascending
    std::vector<int> removed_;  // removed_[i]: total length of matches 0..i
};

// Length of `text` once every vertex-filter match in it is removed.
int drawnLength(std::u16string_view text);

// Vertex index arithmetic, saturated so that absurdly long texts cannot overflow an int.
int quadVertex(long long quad, int corner);

}  // namespace GameLib::ui
