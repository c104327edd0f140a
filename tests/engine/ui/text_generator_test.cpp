/*
 * Checks how TextGenerator turns a string with markup into lines, character records and quads,
 * without an engine or a screen. Each test fills in a TextGenerationSettings through a small
 * helper, calls populate or one of the preferred-size calls, and compares the result with numbers
 * taken from the same font at the same pixel size or counted by hand. Positions in the text are
 * UTF-16 unit indices of the source string, tags included, and y grows upward, so lines go down
 * into negative values. The helpers name the vertex layout themselves, which keeps vertex counts
 * independent of the generator's default layout.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Utf8.h"
#include "engine/ui/TextGenerator.h"

namespace engine::ui::test {
namespace {

// A box of 1000 by 1000 at size 20 is far larger than the short strings used with it, so neither
// wrapping nor truncation changes a vertex count.
TextGenerationSettings roomy(VertexLayout layout) {
    TextGenerationSettings s;
    s.fontSize = 20;
    s.generationExtents = {1000, 1000};
    s.vertexLayout = layout;
    return s;
}

// The two counts differ by what draws nothing: the full layout keeps four vertices for units of
// tags and whitespace, the compact one leaves them out.
struct CountCase {
    const char* text;
    int compact, full;  // vertices
};

// Compact: four per drawn character and per placeholder; full: four per UTF-16 unit.
TEST(TextGeneratorLayouts, VertexCountsFollowTheLayout) {
    // For "<color=#FF0000>ab</color>" the opening tag is 15 units, the text 2 and the closing tag
    // 8. That makes 25 * 4 = 100 vertices in the full layout and 2 * 4 = 8 in the compact one. In
    // "<b><i>x</b></i>" the b pair is markup, so <i>, x and </i> are drawn: 3 + 1 + 4 = 8 quads,
    // 32 vertices.
    const CountCase cases[] = {
        {"Hello", 20, 20},
        {"a b", 8, 12},
        {"a\nb", 8, 12},
        {"a\tb  c", 12, 24},
        {"<b>x</b>", 4, 32},
        {"<color=#FF0000>ab</color>", 8, 100},
        {"<color=red><i>a</i></color>", 4, 27 * 4},
        {"<size=30>a</size> <material=2>b</material>", 8, 42 * 4},
        {"\xE4\xB8\xAD\xE6\x96\x87", 8, 8},  // two Chinese characters
        {"a\xF0\x9F\x98\x80"
         "b",
         16, 16},  // a character outside the BMP: two units
        {"<quad name=x size=20 width=1/>", 4, 120},
        {"x<quad name=a size=20 width=1/> y", 12, 33 * 4},
        {"<u>x</u>", 32, 32},                         // unknown tags are text
        {"<b>x", 16, 16},                             // an opening tag never closed is text
        {"x</b>", 20, 20},                            // so is a closing tag without its opening
        {"<b><i>x</b></i>", 32, 60},                  // <i> and </i> do not pair across </b>: both are text
        {"<color=#12345>x</color>", 23 * 4, 23 * 4},  // five digits: text
        {"", 0, 0},
        {"   ", 0, 12},
    };
    for (const CountCase& c : cases) {
        // One generator serves both layouts, so the second populate must replace the vertices of
        // the first and not add to them.
        TextGenerator g;
        g.populate(c.text, roomy(VertexLayout::Compact));
        EXPECT_EQ(g.vertexCount(), c.compact) << "compact: " << c.text;
        g.populate(c.text, roomy(VertexLayout::Full));
        EXPECT_EQ(g.vertexCount(), c.full) << "full: " << c.text;
    }
}

}  // namespace
}  // namespace engine::ui::test

namespace engine::ui::test {
namespace {

// DejaVu Sans at the generator's pixel size: the reference the expectations are computed from.
const Font& plainFont(int px) {
    // Callers get a reference without ownership, good only as long as the sized font is kept alive
    // elsewhere.
    return *TextGenerator::defaultFont()->sized(px);
}

// A width or height of 0 means no limit in that direction, which many tests use to look at one
// direction alone. With the pivot at {0, 0} and no height, the first line's top lies at about y =
// 0.
TextGenerationSettings box(float w, float h, int size = 20) {
    TextGenerationSettings s;
    s.fontSize = size;
    s.generationExtents = {w, h};
    s.pivot = {0, 0};
    s.vertexLayout = VertexLayout::Compact;
    return s;
}

// Reduces a layout to where its lines begin, so that one vector comparison checks both the number
// of lines and each break.
std::vector<int> lineStarts(const TextGenerator& g) {
    std::vector<int> starts;
    for (const UILineInfo& l : g.lines()) starts.push_back(l.startCharIdx);
    return starts;
}

struct WrapCase {
    const char* text;
    float width;
    std::vector<int> starts;  // UTF-16 unit index of each line's first character
};

TEST(TextGeneratorLines, WrapsAtSpacesLineFeedsAndLongWords) {
    // Widths are built from the font's own advances, so the cases sit exactly on the edge between
    // fitting and breaking whatever the font measures.
    int a = plainFont(20).glyph('a').advance, space = plainFont(20).glyph(' ').advance;
    float twoWords = static_cast<float>(6 * a + space);  // "aaa aaa" fits exactly
    // At twoWords the space at unit 7 stays on the full first line and the next line starts at 8.
    // One unit less and each word gets its own line. In the tag case "<b></b>" takes units 0 to 6,
    // the first word 7 to 9 and the space 10, so the second line starts at 11.
    const WrapCase cases[] = {
        {"aaa aaa aaa aaa", twoWords, {0, 8}},
        {"aaa aaa aaa aaa", twoWords - 1, {0, 4, 8, 12}},
        {"aaa\naaa", 1000, {0, 4}},
        {"aaa\n", 1000, {0, 4}},  // a last line feed starts an empty line
        {"", 1000, {0}},
        {"aaaaaaaaaa", static_cast<float>(4 * a), {0, 4, 8}},    // no space: broken anywhere
        {"<b></b>aaa aaa", twoWords - 1, {0, 11}},               // tags take no room
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\naa", 1000, {0, 5}},  // two units per character outside the BMP
        {"aaa aaa aaa aaa", 0, {0}},                             // no width: never wraps
    };
    for (const WrapCase& c : cases) {
        TextGenerator g;
        // Height 0 keeps truncation out, so every line the wrapping makes is reported.
        g.populate(c.text, box(c.width, 0));
        EXPECT_EQ(lineStarts(g), c.starts) << c.text << " in " << c.width;
    }
    // The width that gave four lines above gives a single one once horizontal overflow is allowed.
    TextGenerationSettings overflow = box(twoWords - 1, 0);
    overflow.horizontalOverflow = HorizontalWrapMode::Overflow;
    TextGenerator g;
    g.populate("aaa aaa aaa aaa", overflow);
    EXPECT_EQ(lineStarts(g), std::vector<int>{0});
}

TEST(TextGeneratorLines, ChineseBreaksBetweenAnyTwoCharacters) {
    const char* zhong = "\xE4\xB8\xAD";  // U+4E2D
    std::string text;
    for (int i = 0; i < 7; ++i) text += zhong;
    int adv = plainFont(20).glyph(U'\u4E2D').advance;
    // A zero advance would make the box width 0, which turns wrapping off, and the breaks below
    // would not be tested.
    ASSERT_GT(adv, 0);
    TextGenerator g;
    // Room for three and a half characters puts three on a line, and the spare half keeps rounding
    // from deciding the break. Seven characters then split 3, 3, 1, with starts at 0, 3 and 6.
    g.populate(text, box(3.5f * static_cast<float>(adv), 0));
    EXPECT_EQ(lineStarts(g), (std::vector<int>{0, 3, 6}));
    // Breaking between characters must not drop or repeat one.
    EXPECT_EQ(g.vertexCount(), 7 * 4);
}

TEST(TextGeneratorLines, WideCharactersAreBreaksAndNarrowFormsAreNot) {
    // A wide character gives a break after itself, so the final "aa" moves down whole: it starts
    // at unit 3, or at 4 when the character takes two units. The narrow form gives no break, so
    // the five characters are one long word, cut where the room ends, before the last "a" at unit
    // 4.
    const struct {
        const char* what;
        char32_t cp;
        std::vector<int> starts;
    } cases[] = {
        {"CJK ideograph", 0x4E2D, {0, 3}},
        {"Yi syllable", 0xA000, {0, 3}},
        {"emoji, two units", 0x1F600, {0, 4}},
        {"halfwidth katakana: inside the word", 0xFF71, {0, 4}},
    };
    const Font& font = plainFont(20);
    for (const auto& c : cases) {
        // "aa", the character, "aa": the box holds all but the last "a".
        float width = static_cast<float>(3 * font.glyph('a').advance + font.glyph(c.cp).advance) + 0.5f;
        std::string text = "aa";
        appendUtf8(c.cp, text);
        text += "aa";
        TextGenerator g;
        g.populate(text, box(width, 0));
        EXPECT_EQ(lineStarts(g), c.starts) << c.what;
    }
}

TEST(TextGeneratorLines, LinesStackDownFromTheTopByLineHeightTimesSpacing) {
    int lh = plainFont(20).lineHeight();
    // The value 0.5 shows that spacing below 1 is applied as given, with line boxes that are
    // shorter than the font's line height.
    for (float spacing : {1.0f, 1.5f, 0.5f}) {
        TextGenerationSettings s = box(100, 0);
        s.lineSpacing = spacing;
        TextGenerator g;
        g.populate("a\nb\nc", s);
        ASSERT_EQ(g.lineCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(g.lines()[i].height, lh * spacing) << spacing;
            // With spacing 1.5 the third line (i = 2) has its top at -3 line heights. The
            // tolerance of one unit leaves room for rounding of positions.
            EXPECT_NEAR(g.lines()[i].topY, -lh * spacing * i, 1.0f) << spacing << " line " << i;
        }
        // The spacing counts for the last line too: three lines at 1.5 need 4.5 line heights.
        EXPECT_NEAR(g.getPreferredHeight("a\nb\nc", s), 3 * lh * spacing, 0.01f);
    }
}

TEST(TextGeneratorLines, TruncateDropsLinesBelowTheBox) {
    int lh = plainFont(20).lineHeight();
    // A line is kept only if it fits whole: 2.5 line heights hold two lines, exactly 3.0 hold
    // three, and 0.5 holds none, which leaves an empty result. Overflow ignores the height.
    struct Case {
        float height;
        VerticalWrapMode mode;
        int lines, verts;
    } cases[] = {
        {2.5f * lh, VerticalWrapMode::Truncate, 2, 8}, {3.0f * lh, VerticalWrapMode::Truncate, 3, 12},
        {0.5f * lh, VerticalWrapMode::Truncate, 0, 0}, {0.5f * lh, VerticalWrapMode::Overflow, 3, 12},
        {0, VerticalWrapMode::Truncate, 3, 12},  // no height, no limit
    };
    for (const Case& c : cases) {
        TextGenerationSettings s = box(100, c.height);
        s.verticalOverflow = c.mode;
        TextGenerator g;
        g.populate("a\nb\nc", s);
        EXPECT_EQ(g.lineCount(), c.lines) << c.height;
        EXPECT_EQ(g.vertexCount(), c.verts) << c.height;
    }
}

TEST(TextGeneratorSizes, PreferredSizesMeasureTheTextAsTheFontDoes) {
    // The samples include letter pairs that fonts often kern ("AV", "To") and a line feed, so the
    // generator and the font must treat both alike for the sizes to agree.
    for (const char* text : {"Hello, world", "aaa bbb", "Wave AV To", "two\nlines here"}) {
        TextMetrics m = plainFont(20).measure(text);
        TextGenerator g;
        EXPECT_FLOAT_EQ(g.getPreferredWidth(text, box(0, 0)), static_cast<float>(m.width)) << text;
        EXPECT_FLOAT_EQ(g.getPreferredHeight(text, box(0, 0)), static_cast<float>(m.height)) << text;
    }
    // Tags take no room; bold takes more.
    TextGenerator g;
    EXPECT_FLOAT_EQ(g.getPreferredWidth("<color=red>aa</color>aa", box(0, 0)),
                    g.getPreferredWidth("aaaa", box(0, 0)));
    EXPECT_GT(g.getPreferredWidth("<b>aaaa</b>", box(0, 0)), g.getPreferredWidth("aaaa", box(0, 0)));
    // Pixels: twice the scale, twice the size.
    TextGenerationSettings scaled = box(0, 0);
    // Size 20 at scale 2 is measured with the 40 pixel font, and the result stays in pixels:
    // dividing by the scale is left to the caller.
    scaled.scaleFactor = 2;
    EXPECT_FLOAT_EQ(g.getPreferredWidth("aaaa", scaled),
                    static_cast<float>(plainFont(40).measure("aaaa").width));
}

TEST(TextGeneratorLayout, AlignmentPlacesTheTextInItsBox) {
    const float w = 200, h = 100;
    TextMetrics m = plainFont(20).measure("ab");
    // The cast relies on the TextAnchor values running from 0 to 8.
    for (int i = 0; i < 9; ++i) {
        auto anchor = static_cast<TextAnchor>(i);
        Vec2 f = anchorFractions(anchor);
        TextGenerationSettings s = box(w, h);
        s.pivot = {0.5f, 0.5f};
        s.textAnchor = anchor;
        TextGenerator g;
        g.populate("ab", s);
        Rect r = g.rectExtents();
        // The anchor fraction is the share of the free room left of and above the text. The
        // centred pivot puts the box at -100 to 100, so a text 24 wide with fraction 0.5 starts at
        // -100 + 176 * 0.5 = -12. Vertically the share is subtracted from the top edge, because y
        // grows upward.
        EXPECT_NEAR(r.x, -w / 2 + (w - m.width) * f.x, 0.5f) << i;
        EXPECT_NEAR(r.yMax(), h / 2 - (h - m.height) * f.y, 0.5f) << i;
        EXPECT_FLOAT_EQ(r.width, static_cast<float>(m.width)) << i;
        // The glyphs lie inside the line box.
        for (const UIVertex& v : g.verts()) {
            // Sideways a glyph may pass its line box by up to two units; above and below there is
            // no such allowance.
            EXPECT_GE(v.position.x, r.x - 2) << i;
            EXPECT_LE(v.position.x, r.xMax() + 2) << i;
            EXPECT_GE(v.position.y, r.y) << i;
            EXPECT_LE(v.position.y, r.yMax()) << i;
        }
    }
}

TEST(TextGeneratorSizes, BestFitPicksTheLargestSizeThatFits) {
    struct Case {
        const char* text;
        float w, h;
        int min, max;
    } cases[] = {
        {"aaa bbb ccc", 100, 40, 5, 40},
        {"one line", 300, 200, 5, 30},  // everything fits: the maximum
        {"x", 2, 2, 8, 20},             // nothing fits: the minimum
        {"a\nb\nc\nd", 200, 60, 4, 60},
    };
    // No expected size is written down. The test checks what makes a size the largest fitting one:
    // it fits, and the next size up does not.
    for (const Case& c : cases) {
        TextGenerationSettings s = box(c.w, c.h);
        s.resizeTextForBestFit = true;
        s.resizeTextMinSize = c.min;
        s.resizeTextMaxSize = c.max;
        TextGenerator g;
        g.populate(c.text, s);
        int chosen = g.fontSizeUsedForBestFit();
        // Measures the text at one fixed size with best fit off, independently of the search. The
        // box keeps its width, so wrapping counts, but has no height, and the height limit is
        // compared here.
        auto fits = [&](int size) {
            TextGenerationSettings plain = box(c.w, 0, size);
            TextGenerator m;
            return m.getPreferredHeight(c.text, plain) <= c.h && m.getPreferredWidth(c.text, plain) <= c.w;
        };
        EXPECT_GE(chosen, c.min) << c.text;
        EXPECT_LE(chosen, c.max) << c.text;
        // The minimum is exempt because it is used even when it does not fit, as with "x" in a 2
        // by 2 box.
        if (chosen > c.min) {
            EXPECT_TRUE(fits(chosen)) << c.text << " at " << chosen;
        }
        // At the maximum a larger size might fit but may not be chosen, as in "one line", so there
        // is nothing to check above it.
        if (chosen < c.max) {
            EXPECT_FALSE(fits(chosen + 1)) << c.text << " at " << chosen + 1;
        }
    }
}

TEST(TextGeneratorLayout, FullLayoutHoldsTheCompactQuadsAtTheirCharacters) {
    const char* text =
        "<b>Go</b> to <color=#FF8000>the\tshop</color>\n\xE4\xB8\xAD\xF0\x9F\x98\x80!<quad name=i size=10 "
        "width=1/>.";
    TextGenerator compact, full;
    TextGenerationSettings s = box(1000, 0);
    s.vertexLayout = VertexLayout::Compact;
    compact.populate(text, s);
    s.vertexLayout = VertexLayout::Full;
    full.populate(text, s);
    // This makes it valid to index the full layout by unit below: unit n owns vertices 4n to 4n +
    // 3.
    ASSERT_EQ(full.vertexCount(), full.characterCount() * 4);
    // The drawn units, found independently: outside tags, not whitespace.
    std::vector<int> drawn;
    bool inTag = false;
    std::string s16;
    int unit = 0;
    for (size_t i = 0; text[i];) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the UTF-8 sequence, and a sequence of four bytes is a
        // surrogate pair in UTF-16. The emoji therefore moves i by 4 and unit by 2, and both of
        // its units count as drawn.
        int bytes = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        int units = bytes == 4 ? 2 : 1;
        // Set before the test for drawn units and cleared after it, so that neither "<" nor ">"
        // counts as text. This simple scan works because each "<" in the sample opens a valid tag.
        if (c == '<') inTag = true;
        // A placeholder's quad sits at the "<" of its tag, the one unit inside a tag that draws.
        bool quadStart = inTag && std::string_view(text + i).starts_with("<quad");
        if (quadStart || (!inTag && c != ' ' && c != '\t' && c != '\n')) {
            for (int k = 0; k < units; ++k) drawn.push_back(unit + k);
        }
        if (c == '>') inTag = false;
        i += static_cast<size_t>(bytes);
        unit += units;
    }
    ASSERT_EQ(compact.vertexCount(), static_cast<int>(drawn.size()) * 4);
    for (size_t q = 0; q < drawn.size(); ++q) {
        for (int k = 0; k < 4; ++k) {
            // The text starts with "<b>Go", so G and o are units 3 and 4: compact quads 0 and 1
            // must equal full quads 3 and 4.
            EXPECT_EQ(compact.verts()[q * 4 + k], full.verts()[static_cast<size_t>(drawn[q]) * 4 + k])
                << "quad " << q << " unit " << drawn[q];
        }
    }
}

TEST(TextGeneratorLayout, CharacterRecordsAdvanceByTheirWidths) {
    TextGenerator g;
    g.populate("a<b>b</b> c\xF0\x9F\x98\x80", box(1000, 0));
    ASSERT_EQ(g.characterCount(), 13);  // a, <b>, b, </b>, space, c, two units
    // On a single line each record must start where the widths before it add up to, so tag units
    // of width 0 share the position of what follows them.
    float x = g.characters()[0].cursorPos.x;
    for (const UICharInfo& c : g.characters()) {
        EXPECT_FLOAT_EQ(c.cursorPos.x, x);
        x += c.charWidth;
    }
    EXPECT_EQ(g.characters()[1].charWidth, 0);   // "<" of a tag
    EXPECT_GT(g.characters()[11].charWidth, 0);  // the pair's first unit carries the advance
    EXPECT_EQ(g.characters()[12].charWidth, 0);
}

TEST(TextGeneratorTags, ColoursQuadsAndStyles) {
    TextGenerationSettings s = box(1000, 0);
    // Blue is the colour outside the tags, so "c" shows that the colour returns to it after a
    // closing tag.
    s.color = {0, 0, 1, 1};
    TextGenerator g;
    g.populate("<color=#FF000080>a</color><color=lime>b</color>c<quad name=img size=30 width=2/>", s);
    ASSERT_EQ(g.vertexCount(), 16);
    EXPECT_EQ(g.verts()[0].color, (Color32{255, 0, 0, 128}));
    EXPECT_EQ(g.verts()[4].color, (Color32{0, 255, 0, 255}));
    EXPECT_EQ(g.verts()[8].color, (Color32{0, 0, 255, 255}));
    // The placeholder: 60 x 30 units standing on the baseline, transparent.
    const UIVertex* q = &g.verts()[12];
    EXPECT_FLOAT_EQ(q[1].position.x - q[0].position.x, 60);
    EXPECT_FLOAT_EQ(q[0].position.y - q[3].position.y, 30);
    EXPECT_EQ(q[0].color.a, 0);
    // A placeholder taller than the font's ascender pushes the baseline down: the larger of the
    // two is the distance from the line's top.
    float baseline = g.lines()[0].topY - static_cast<float>(std::max(plainFont(20).ascender(), 30));
    EXPECT_FLOAT_EQ(q[3].position.y, baseline);

    // Bold and italic glyphs differ from the plain ones; <size> changes the glyph size.
    auto glyphWidth = [&](const char* text) {
        // Populating g again replaces the vertices q points at, so q must not be used after this.
        g.populate(text, s);
        return g.verts()[1].position.x - g.verts()[0].position.x;
    };
    float plain = glyphWidth("l");
    EXPECT_GT(glyphWidth("<b>l</b>"), plain);
    EXPECT_GT(glyphWidth("<i>l</i>"), plain);
    // Size 60 is three times the base size of 20; asking for just over twice the width leaves room
    // for rounding.
    EXPECT_GT(glyphWidth("<size=60>l</size>"), 2 * plain);
    EXPECT_FLOAT_EQ(glyphWidth("<size=x>l</size>"), glyphWidth("<"));  // a size that does not parse: text
}

// A <size> tag asks for at most four times the text's own size (with best fit, the larger of it
// and the best-fit maximum), so that markup cannot ask for glyphs the size of the atlas.
TEST(TextGeneratorTags, SizeTagsAreBoundedByTheTextsOwnSize) {
    struct Case {
        int fontSize;
        bool bestFit;
        const char* asked;
        const char* same;  // draws the same glyph
    };
    // With size 20 the bound is 4 * 20 = 80, so 81 and 1000 both draw as 80. With size 12 it is
    // 48.
    const Case cases[] = {
        {20, false, "<size=80>M</size>", "<size=80>M</size>"},
        {20, false, "<size=1000>M</size>", "<size=80>M</size>"},
        {20, false, "<size=81>M</size>", "<size=80>M</size>"},
        {12, false, "<size=99999>M</size>", "<size=48>M</size>"},
        {10, true, "<size=1000>M</size>", "<size=160>M</size>"},  // best-fit maximum 40
    };
    for (const Case& c : cases) {
        TextGenerationSettings s = roomy(VertexLayout::Compact);
        s.fontSize = c.fontSize;
        s.resizeTextForBestFit = c.bestFit;
        // Overflow both ways keeps wrapping and truncation from touching the large glyphs.
        s.horizontalOverflow = HorizontalWrapMode::Overflow;
        s.verticalOverflow = VerticalWrapMode::Overflow;
        auto quad = [&](const char* text) {
            TextGenerator g;
            g.populate(text, s);
            // One quad proves that the tag was taken as markup; as text it would add quads of its
            // own.
            EXPECT_EQ(g.vertexCount(), 4) << text;
            const auto& v = g.verts();
            return std::pair{v[1].position.x - v[0].position.x, v[0].position.y - v[3].position.y};
        };
        EXPECT_EQ(quad(c.asked), quad(c.same)) << c.fontSize << " " << c.asked;
    }
    TextGenerationSettings s = roomy(VertexLayout::Compact);
    TextGenerator g;
    g.populate("<size=80>M</size>", s);
    float bounded = g.verts()[0].position.y - g.verts()[3].position.y;
    g.populate("<size=60>M</size>", s);
    EXPECT_LT(g.verts()[0].position.y - g.verts()[3].position.y, bounded) << "sizes below the bound are kept";
}

}  // namespace
}  // namespace engine::ui::test
