#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine::ui {

// The styles a run of rich text is drawn with.
struct MarkupStyle {
    bool bold = false, italic = false;
    bool hasColor = false;
    Color32 color;
    float size = 0;  // units; 0: the generator's size
    int material = 0;
};

// One UTF-16 code unit of the text, as the generator sees it.
struct MarkupUnit {
    enum Kind : uint8_t {
        Char,      // a character (the first unit of one outside the BMP)
        PairTail,  // the second unit of a character outside the BMP
        Tag,       // part of a rich-text tag
        Quad,      // the first unit of a <quad> tag: the placeholder
    };
    Kind kind = Char;
    char32_t codepoint = 0;
    uint16_t style = 0;                   // index into Markup::styles
    float quadHeight = 0, quadWidth = 0;  // Quad: height in units (0: the font size), width / height
};

struct Markup {
    std::vector<MarkupUnit> units;
    std::vector<MarkupStyle> styles;  // styles[0] is the plain style
};

// Splits UTF-8 text into UTF-16 units with their styles. With rich text off, every character is
// plain. Tags that do not parse or do not balance stay characters.
void parseMarkup(std::string_view utf8, bool richText, Markup& out);

}  // namespace engine::ui
