#include "shell/ui/RichTextLinks.h"

#include "shell/ui/Utf16.h"

#include <algorithm>

namespace GameLib::ui {

namespace {
template <class Info>
void fillCommon(Info& h, const LinkMatch& m) {
    int length = static_cast<int>(m.text.size());
    h.name = toUtf8(m.target);
    h.hasUnderline = m.underline;
    h.color = toColor32(hexToColor(m.colour));
    h.boxes.clear();
    if constexpr (requires { h.startIndex2; }) {
        h.matchIndex = m.matchIndex;
        h.matchTxt.assign(m.text);
        h.startIndex2 = quadVertex(m.matchIndex, 0);
        h.endIndex2 = quadVertex(static_cast<long long>(m.matchIndex) + length, -1);
    } else {
        h.startIndex = quadVertex(m.matchIndex, 0);
        h.endIndex = quadVertex(static_cast<long long>(m.matchIndex) + length, -1);
    }
}

template <class Info>
void parse(std::u16string_view input, std::u16string& builder, std::vector<Info>& links) {
    links.clear();
    parseLinks(input, builder, [&](const LinkMatch& m) { fillCommon(links.emplace_back(), m); });
}
}  // namespace

void parseLinkRecords(std::u16string_view input, std::u16string& builder, std::vector<HrefInfo>& links) {
    parse(input, builder, links);
}

void parseLinkRecords(std::u16string_view input, std::u16string& builder, std::vector<HrefInfoFull>& links) {
    parse(input, builder, links);
}

void indexImagesAndLinks(std::u16string_view outputText, std::vector<HrefInfo>& links,
                         std::vector<int>& images, std::vector<int>& images2, DrawnIndex& drawn) {
    images.clear();
    images2.clear();
    drawn.reset(outputText);
    // The placeholders' drawn indices stay in `images` until the links are done.
    RichTextPatterns::get().image.forEachMatch(outputText, [&](const Pattern16::Match& m) {
        int start = static_cast<int>(m.start());
        images.push_back(drawn.at(start));
        images2.push_back(quadVertex(start, 3));
    });
    for (HrefInfo& h : links) {
        int v = drawn.at(h.matchIndex);
        // Placeholders at or before the link's first drawn character each add a quad before it.
        // Drawn indices need not rise with position (a filter match may reach past the next
        // position), so this is a count, not a search.
        long long n = std::count_if(images.begin(), images.end(), [v](int d) { return d <= v; });
        h.startIndex = quadVertex(v + n, 0);
        h.endIndex = quadVertex(v + n + drawnLength(h.matchTxt), -1);
    }
    for (size_t k = 0; k < images.size(); ++k)
        images[k] = quadVertex(images[k] + static_cast<long long>(k), 3);
}

void indexImagesFull(std::u16string_view outputText, std::vector<int>& images) {
    images.clear();
    RichTextPatterns::get().image.forEachMatch(outputText, [&](const Pattern16::Match& m) {
        images.push_back(quadVertex(static_cast<long long>(m.start()), 3));
    });
}

}  // namespace GameLib::ui
