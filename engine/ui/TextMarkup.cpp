/*
 * Turns UTF-8 text into a flat list of UTF-16 units, each with the index of the style in force at
 * that point. The text is decoded to codepoints, findTags scans those for candidates that parseTag
 * and its helpers accept or refuse, and pairing drops the ones without a partner. parseMarkup then
 * walks codepoints and surviving tags together, with a stack of open tags from which it computes
 * the style after each change. Tag characters keep their units, so unit positions match the UTF-16
 * source.
 */
#include "engine/ui/TextMarkup.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/Utf8.h"

namespace engine::ui {

namespace {

enum class TagKind : uint8_t { Bold, Italic, Color, Size, Material, Quad };

struct Tag {
    size_t begin = 0, end = 0;  // codepoint range, "<" to ">" inclusive-exclusive
    TagKind kind = TagKind::Bold;
    bool closing = false;
    bool matched = false;
    Color32 color;
    float number = 0;  // size, material, quad height
    float quadWidth = 1;
};

// Accepts plain decimals only: digits with at most one dot. No sign or exponent gets through, so
// the result is never negative; ".5" and "5." pass, "." and "-3" do not. Scaling a percentage is
// left to the caller: "50%" yields 50 with *percent true.
std::optional<float> parseNumber(std::string_view s, bool allowPercent, bool* percent = nullptr) {
    if (percent) *percent = false;
    if (allowPercent && !s.empty() && s.back() == '%') {
        if (percent) *percent = true;
        s.remove_suffix(1);
    }
    if (s.empty() || s.size() > 32) return std::nullopt;
    bool dot = false, digit = false;
    for (char c : s) {
        if (c == '.' && !dot) {
            dot = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    // strtof needs a terminated string, which a view into the tag body does not promise.
    return std::strtof(std::string(s).c_str(), nullptr);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes off one pair of equal quotes. A lone or mismatched quote stays in the value, and the
// number and colour parsers then refuse it.
std::string_view unquoted(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

std::optional<Color32> parseColor(std::string_view v) {
    v = unquoted(v);
    if (!v.empty() && v[0] == '#') {
        // The lengths count the "#": 7 for three channels, 9 with alpha. Both leave whole digit
        // pairs, so v[i + 1] below stays in range.
        if (v.size() != 7 && v.size() != 9) return std::nullopt;
        uint8_t channels[4] = {0, 0, 0, 255};
        // For "#ff8000", i = 1, 3, 5 fills channels 0, 1, 2 with 255, 128, 0, and alpha keeps its
        // preset 255.
        for (size_t i = 1; i < v.size(); i += 2) {
            int hi = hexDigit(v[i]), lo = hexDigit(v[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            channels[(i - 1) / 2] = static_cast<uint8_t>(hi * 16 + lo);
        }
        return Color32{channels[0], channels[1], channels[2], channels[3]};
    }
    static const struct {
        const char* name;
        Color32 color;
    } names[] = {
        {"aqua", {0, 255, 255, 255}},    {"black", {0, 0, 0, 255}},           {"blue", {0, 0, 255, 255}},
        {"brown", {165, 42, 42, 255}},   {"cyan", {0, 255, 255, 255}},        {"darkblue", {0, 0, 160, 255}},
        {"fuchsia", {255, 0, 255, 255}}, {"green", {0, 128, 0, 255}},         {"grey", {128, 128, 128, 255}},
        {"gray", {128, 128, 128, 255}},  {"lightblue", {173, 216, 230, 255}}, {"lime", {0, 255, 0, 255}},
        {"magenta", {255, 0, 255, 255}}, {"maroon", {128, 0, 0, 255}},        {"navy", {0, 0, 128, 255}},
        {"olive", {128, 128, 0, 255}},   {"orange", {255, 165, 0, 255}},      {"purple", {128, 0, 128, 255}},
        {"red", {255, 0, 0, 255}},       {"silver", {192, 192, 192, 255}},    {"teal", {0, 128, 128, 255}},
        {"white", {255, 255, 255, 255}}, {"yellow", {255, 255, 0, 255}},
    };
    for (const auto& n : names) {
        if (v == n.name) return n.color;
    }
    return std::nullopt;
}

// Attributes of a quad tag: "name=value" words separated by spaces.
bool parseQuad(std::string_view rest, Tag& tag) {
    // Height 0 stands for the font size and width 1 for a square, which is what a quad tag without
    // attributes gets.
    tag.number = 0;
    tag.quadWidth = 1;
    while (!rest.empty()) {
        size_t space = rest.find(' ');
        std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
        if (word.empty()) continue;
        size_t eq = word.find('=');
        // One word without a name before "=" rejects the whole tag, while a well-formed word with
        // an unknown name is ignored.
        if (eq == std::string_view::npos || eq == 0) return false;
        std::string_view key = word.substr(0, eq), value = unquoted(word.substr(eq + 1));
        bool percent = false;
        if (key == "size") {
            auto n = parseNumber(value, true, &percent);
            if (!n) return false;
            // "size=50%" is stored as -0.5. The sign is free for this because parseNumber never
            // returns a negative value.
            tag.number = percent ? -*n / 100.0f : *n;  // negative: a share of the font size
        } else if (key == "width") {
            auto n = parseNumber(value, true, &percent);
            if (!n) return false;
            tag.quadWidth = percent ? *n / 100.0f : *n;
        }
    }
    return true;
}

// Reads the tag between "<" and ">" (exclusive); false when it is not one.
bool parseTag(std::string_view body, Tag& tag) {
    if (body.empty()) return false;
    if (body[0] == '/') {
        tag.closing = true;
        // "quad" is missing from these names because a quad stands alone; a closing one stays
        // text.
        std::string_view name = body.substr(1);
        if (name == "b")
            tag.kind = TagKind::Bold;
        else if (name == "i")
            tag.kind = TagKind::Italic;
        else if (name == "color")
            tag.kind = TagKind::Color;
        else if (name == "size")
            tag.kind = TagKind::Size;
        else if (name == "material")
            tag.kind = TagKind::Material;
        else
            return false;
        return true;
    }
    if (body == "b") {
        tag.kind = TagKind::Bold;
        return true;
    }
    if (body == "i") {
        tag.kind = TagKind::Italic;
        return true;
    }
    // The character after "quad" is checked so that a longer word such as "quads" is not taken for
    // it.
    if (body.substr(0, 4) == "quad" && (body.size() == 4 || body[4] == ' ' || body[4] == '/')) {
        tag.kind = TagKind::Quad;
        std::string_view rest = body.substr(4);
        // The slash of a self-closing tag goes first; otherwise "width=2/" would fail as a number.
        if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
        return parseQuad(rest, tag);
    }
    size_t eq = body.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view key = body.substr(0, eq), value = body.substr(eq + 1);
    if (key == "color") {
        auto c = parseColor(value);
        if (!c) return false;
        tag.kind = TagKind::Color;
        tag.color = *c;
        return true;
    }
    if (key == "size" || key == "material") {
        auto n = parseNumber(unquoted(value), false);
        if (!n) return false;
        tag.kind = key == "size" ? TagKind::Size : TagKind::Material;
        tag.number = *n;
        return true;
    }
    return false;
}

// Finds the tags and pairs openings with closings; unpaired ones stay text.
std::vector<Tag> findTags(const std::vector<char32_t>& cps) {
    std::vector<Tag> tags;
    std::string body;
    for (size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] != '<') continue;
        size_t close = i + 1;
        body.clear();
        bool ascii = true;
        while (close < cps.size() && cps[close] != '>' && cps[close] != '<') {
            if (cps[close] >= 0x80) ascii = false;
            // The cast truncates characters from 0x80 up, but ascii is false by then and the body
            // is never parsed.
            body.push_back(static_cast<char>(cps[close]));
            ++close;
        }
        if (close >= cps.size() || cps[close] != '>' || !ascii) continue;
        Tag tag;
        tag.begin = i;
        tag.end = close + 1;
        if (!parseTag(body, tag)) continue;
        tags.push_back(tag);
        // Moves to the ">", and the loop's increment steps past it. A rejected candidate leaves i
        // in place, so a later "<" gets its own chance.
        i = close;
    }
    // Indices into tags of the openings still waiting, innermost last. For bold, italic, closing
    // bold, closing italic: the bold pair matches at keep = 0 and the resize drops the italic, so
    // the closing italic finds nothing and both italic tags stay text.
    std::vector<size_t> open;
    for (size_t t = 0; t < tags.size(); ++t) {
        Tag& tag = tags[t];
        if (tag.kind == TagKind::Quad) {
            tag.matched = true;
        } else if (!tag.closing) {
            open.push_back(t);
        } else {
            // A closing tag closes the innermost open one of its kind; those opened inside it and
            // still open never close, and stay text.
            auto it =
                std::find_if(open.rbegin(), open.rend(), [&](size_t o) { return tags[o].kind == tag.kind; });
            if (it == open.rend()) continue;
            size_t keep = static_cast<size_t>(open.rend() - it) - 1;
            tags[open[keep]].matched = tag.matched = true;
            open.resize(keep);
        }
    }
    // What remains is in text order and properly nested, which parseMarkup relies on.
    std::erase_if(tags, [](const Tag& t) { return !t.matched; });
    return tags;
}

}  // namespace

void parseMarkup(std::string_view utf8, bool richText, Markup& out) {
    out.units.clear();
    // Resets to the plain style alone, so a reused Markup keeps no old styles and index 0 is valid
    // even for empty text.
    out.styles.assign(1, MarkupStyle{});
    std::vector<char32_t> cps;
    cps.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) cps.push_back(nextCodepoint(utf8, pos));

    std::vector<Tag> tags;
    if (richText && std::find(cps.begin(), cps.end(), U'<') != cps.end()) tags = findTags(cps);

    // The open tags, innermost last; the style of a run is computed from them.
    std::vector<const Tag*> stack;
    // Replays the open tags from outermost to innermost, so an inner colour, size or material
    // overrides an outer one while bold and italic add up. Each call appends a style, even a
    // repeated one: after bold, italic, closing italic, the text is bold again but with index 3,
    // not 1.
    auto currentStyle = [&] {
        MarkupStyle s;
        for (const Tag* t : stack) {
            switch (t->kind) {
                case TagKind::Bold:
                    s.bold = true;
                    break;
                case TagKind::Italic:
                    s.italic = true;
                    break;
                case TagKind::Color:
                    s.hasColor = true;
                    s.color = t->color;
                    break;
                case TagKind::Size:
                    s.size = t->number;
                    break;
                case TagKind::Material:
                    s.material = static_cast<int>(t->number);
                    break;
                case TagKind::Quad:
                    break;
            }
        }
        out.styles.push_back(s);
        // The index is held to 16 bits: once it reaches 65535, later runs all share that index.
        return static_cast<uint16_t>(std::min<size_t>(out.styles.size() - 1, UINT16_MAX));
    };
    uint16_t style = 0;
    size_t nextTag = 0;
    out.units.reserve(cps.size() + 8);
    for (size_t i = 0; i < cps.size();) {
        if (nextTag < tags.size() && tags[nextTag].begin == i) {
            const Tag& tag = tags[nextTag++];
            // The tag's own units get the style from before it takes effect: an opening tag the
            // outer style, its closing tag the inner one. Tags are ASCII, so one unit per
            // codepoint is enough.
            for (size_t k = tag.begin; k < tag.end; ++k) {
                MarkupUnit u{k == tag.begin && tag.kind == TagKind::Quad ? MarkupUnit::Quad : MarkupUnit::Tag,
                             cps[k], style};
                if (u.kind == MarkupUnit::Quad) {
                    u.quadHeight = tag.number;
                    u.quadWidth = tag.quadWidth;
                }
                out.units.push_back(u);
            }
            if (tag.kind != TagKind::Quad) {
                if (tag.closing) {
                    auto it = std::find_if(stack.rbegin(), stack.rend(),
                                           [&](const Tag* t) { return t->kind == tag.kind; });
                    // base() of a reverse iterator points one element further on, hence next()
                    // first to erase the one found.
                    if (it != stack.rend()) stack.erase(std::next(it).base());
                } else {
                    // The stack keeps pointers into tags, so that vector must not grow or shrink
                    // during this loop.
                    stack.push_back(&tag);
                }
                style = stack.empty() ? 0 : currentStyle();
            }
            i = tag.end;
            continue;
        }
        char32_t cp = cps[i++];
        out.units.push_back({MarkupUnit::Char, cp, style});
        // Repeats codepoint and style for the second unit, so the number of units stays the UTF-16
        // length.
        if (utf16Length(cp) == 2) out.units.push_back({MarkupUnit::PairTail, cp, style});
    }
}

}  // namespace engine::ui
