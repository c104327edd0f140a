#include <gtest/gtest.h>

#include <string>

#include "engine/ui/TextGenerator.h"

namespace engine::ui::test {
namespace {

TextGenerationSettings roomy(VertexLayout layout) {
    TextGenerationSettings s;
    s.fontSize = 20;
    s.generationExtents = {1000, 1000};
    s.vertexLayout = layout;
    return s;
}

struct CountCase {
    const char* text;
    int compact, full;  // vertices
};

// Compact: four per drawn character and per placeholder; full: four per UTF-16 unit.
TEST(TextGeneratorLayouts, VertexCountsFollowTheLayout) {
    const CountCase cases[] = {
        {"Hello", 20, 20},
        {"a b", 8, 12},
        {"a\nb", 8, 12},
        {"a\tb  c", 12, 24},
        {"<b>x</b>", 4, 32},
        {"<color=#FF0000>ab</color>", 8, 100},
        {"<color=red><i>a</i></color>", 4, 27 * 4},
        {"<size=30>a</size> <material=2>b</material>", 8, 42 * 4},
        {"\xE4\xB8\xAD\xE6\x96\x87", 8, 8},                    // two Chinese characters
        {"a\xF0\x9F\x98\x80" "b", 16, 16},                      // a character outside the BMP: two units
        {"<quad name=x size=20 width=1/>", 4, 120},
        {"x<quad name=a size=20 width=1/> y", 12, 33 * 4},
        {"<u>x</u>", 32, 32},       // unknown tags are text
        {"<b>x", 16, 16},           // an opening tag never closed is text
        {"x</b>", 20, 20},          // so is a closing tag without its opening
        {"<b><i>x</b></i>", 32, 60},  // <i> and </i> do not pair across </b>: both are text
        {"<color=#12345>x</color>", 23 * 4, 23 * 4},  // five digits: text
        {"", 0, 0},
        {"   ", 0, 12},
    };
    for (const CountCase& c : cases) {
        TextGenerator g;
        g.populate(c.text, roomy(VertexLayout::Compact));
        EXPECT_EQ(g.vertexCount(), c.compact) << "compact: " << c.text;
        g.populate(c.text, roomy(VertexLayout::Full));
        EXPECT_EQ(g.vertexCount(), c.full) << "full: " << c.text;
    }
}

}  // namespace
}  // namespace engine::ui::test
