/*
 * Holds the markup patterns and the arithmetic that leads from text positions to vertex indices.
 * DrawnIndex is filled by reset and then queried by at, which subtracts the tags and whitespace
 * before a position; quadVertex turns the resulting quad number into a vertex index. The colour
 * helpers convert a link's hex colour to 8-bit channels.
 */
#include "shell/ui/RichTextMarkup.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace GameLib::ui {

const RichTextPatterns& RichTextPatterns::get() {
    // The link text is matched lazily, so it ends at the first closing tag and two links on one
    // line stay separate.
    static const RichTextPatterns patterns{
        Pattern16(u"<a href=([^>\\n\\s]+) u=([01]) ucolor=(#[0-9a-fA-F]{6})>(.*?)(</a>)"),
        Pattern16(u"<quad name=(.+?) size=(\\d*\\.?\\d+%?) width=(\\d*\\.?\\d+%?)/>"),
        Pattern16(u"(<(.+?)>|[ \\n\\r\\t]+)"),
    };
    return patterns;
}

namespace {
int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}
}  // namespace

engine::Color hexToColor(std::optional<std::u16string_view> hex) {
    // Characters after the seventh are ignored; "#FF8000" gives 1, 128/255 and 0.
    if (!hex || hex->size() < 7) return engine::Color::white();
    float channel[3];
    for (int i = 0; i < 3; ++i) {
        int hi = hexDigit((*hex)[1 + 2 * i]), lo = hexDigit((*hex)[2 + 2 * i]);
        if (hi < 0 || lo < 0) return engine::Color::white();
        channel[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {channel[0], channel[1], channel[2], 1.0f};
}

engine::Color32 toColor32(engine::Color c) {
    auto byte = [](float v) {
        return static_cast<uint8_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void DrawnIndex::reset(std::u16string_view outputText) {
    starts_.clear();
    removed_.clear();
    int total = 0;
    RichTextPatterns::get().vertexFilter.forEachMatch(outputText, [&](const Pattern16::Match& m) {
        // A running total, so at needs one lookup instead of a sum.
        total += static_cast<int>(m.length());
        starts_.push_back(static_cast<int>(m.start()));
        removed_.push_back(total);
    });
}

int DrawnIndex::at(int position) const {
    // Counts matches that start strictly before the position. In "a  b" the two spaces match at 1,
    // so position 3 gives 1, while position 1 stays 1.
    auto n = std::lower_bound(starts_.begin(), starts_.end(), position) - starts_.begin();
    return position - (n == 0 ? 0 : removed_[n - 1]);
}

int drawnLength(std::u16string_view text) {
    size_t removed = 0;
    RichTextPatterns::get().vertexFilter.forEachMatch(
        text, [&](const Pattern16::Match& m) { removed += m.length(); });
    return static_cast<int>(text.size() - removed);
}

int quadVertex(long long quad, int corner) {
    // Corner -1 means the last vertex of the previous quad: quad 5 gives 19, an inclusive range
    // end.
    long long v = quad * 4 + corner;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

}  // namespace GameLib::ui
