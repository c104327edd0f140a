/*
 * Loads the default font and checks, through its public calls alone, that measuring, layout and
 * drawing tell the same story. Most tests share one 20-pixel font held by the fixture, and those
 * that draw start from an opaque white texture and look for pixels that are no longer white. Text
 * goes from string to layout to ink, so widths found by measuring serve as the bounds for the
 * drawn pixels. One test drops the shared font and has to load it again before it ends. The last
 * two tests work without the fixture and cover loading errors.
 */
#include "engine/gfx/Font.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "TempDir.h"
#include "bench/support/HeapCount.h"
#include "tests/support/Painter.h"

using namespace engine;
using ::testing::HasSubstr;

namespace {

constexpr Color32 white{255, 255, 255, 255};

struct Box {
    // The start values are inverted so that the first pixel always wins the min and max. One pixel
    // at (5, 7) gives 5, 7, 6, 8.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // half-open
    bool empty() const { return x1 < 0; }
    // An untouched box lies within any ordinary bounds, because its minimum is huge and its
    // maximum is -1. Check empty() first, or a drawing that left no ink would pass.
    bool within(int bx0, int by0, int bx1, int by1) const {
        return x0 >= bx0 && y0 >= by0 && x1 <= bx1 && y1 <= by1;
    }
};

// The bounds of the pixels that differ from `background`.
Box changedPixels(const Texture& t, Color32 background) {
    Box b;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
            if (t.getPixel(x, y) != background) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
            }
    return b;
}

Texture blank(int w, int h) {
    Texture t(w, h);
    t.fill(white);
    return t;
}

// The font is loaded once for the suite, so its kept layouts and rendered glyphs carry over from
// one test to the next. Tests that count glyphs or allocations therefore make their own with
// withSize().
class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { font = Font::loadDefault(20); }
    static void TearDownTestSuite() { font.reset(); }
    static inline FontPtr font;
};

}  // namespace

TEST_F(FontTest, FindsDejaVuSansAndReportsItsMetrics) {
    EXPECT_THAT(Font::defaultFontPath(), HasSubstr("DejaVuSans.ttf"));
    EXPECT_EQ(font->familyName(), "DejaVu Sans");
    EXPECT_EQ(font->pixelSize(), 20);
    EXPECT_EQ(font->name(), "DejaVuSans") << "an asset named after its file";
    EXPECT_GT(font->ascender(), 0);
    EXPECT_LT(font->descender(), 0);
    // The descender is negative, so subtracting it adds the depth below the baseline to the height
    // above it.
    EXPECT_GE(font->lineHeight(), font->ascender() - font->descender());
    EXPECT_TRUE(font->hasGlyph(U'A'));
    EXPECT_TRUE(font->hasGlyph(U'é'));
}

TEST_F(FontTest, MeasureGrowsWithTheString) {
    int previous = 0;
    std::string text;
    for (char c : std::string("Hello, World")) {
        text += c;
        TextMetrics m = font->measure(text);
        // The width must grow strictly, also for the comma and the space, so each character has to
        // move the pen forward.
        EXPECT_GT(m.width, previous) << '"' << text << '"';
        previous = m.width;
        EXPECT_EQ(m.height, font->lineHeight());
        EXPECT_EQ(m.ascender, font->ascender());
    }
    EXPECT_GT(font->withSize(40)->measure(text).width, font->measure(text).width);
    EXPECT_EQ(font->measure("").width, 0);
    EXPECT_EQ(font->measure("").lineCount, 1);
}

TEST_F(FontTest, MultiLineTextMeasuresItsWidestLine) {
    TextMetrics one = font->measure("wide line");
    TextMetrics two = font->measure("wide line\nab");
    EXPECT_EQ(two.lineCount, 2);
    EXPECT_EQ(two.width, one.width);
    EXPECT_EQ(two.height, 2 * font->lineHeight());
    EXPECT_EQ(font->measure("ab\r\ncd\n").lineCount, 3) << "\\r is ignored, a final \\n opens an empty line";
    // A lone tab from the left edge is as wide as four spaces.
    EXPECT_EQ(font->measure("\t").width, 4 * font->measure(" ").width);

    TextLayout layout = font->layout("ab\ncd");
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[1].baseline - layout.lines[0].baseline, font->lineHeight());
    EXPECT_EQ(layout.lines[1].glyphCount, 2u);
    // Glyphs of all lines sit in one flat list, and the newline adds none: 0 and 1 are "ab", so 2
    // is the "c" that opens the second line.
    EXPECT_EQ(layout.glyphs[2].x, 0) << "each line starts at the left edge";
}

TEST_F(FontTest, KeptLayoutsEqualFreshOnesAndAreReused) {
    auto same = [](const TextLayout& a, const TextLayout& b) {
        if (a.width != b.width || a.height != b.height || a.glyphs.size() != b.glyphs.size() ||
            a.lines.size() != b.lines.size())
            return false;
        for (size_t i = 0; i < a.glyphs.size(); ++i) {
            if (a.glyphs[i].glyph != b.glyphs[i].glyph || a.glyphs[i].x != b.glyphs[i].x ||
                a.glyphs[i].baseline != b.glyphs[i].baseline)
                return false;
        }
        for (size_t i = 0; i < a.lines.size(); ++i) {
            if (a.lines[i].width != b.lines[i].width || a.lines[i].firstGlyph != b.lines[i].firstGlyph ||
                a.lines[i].glyphCount != b.lines[i].glyphCount)
                return false;
        }
        return true;
    };
    // More texts than are kept, so that the later ones take the earlier ones' places.
    const std::vector<std::string> texts = {
        "FPS: 60",      "FPS: 59.5", "",  "a\nb", "\tx",    "AV", "long " + std::string(600, 'w'),
        "Hello, World", "x\r\ny",    "1", "2",    "FPS: 61"};
    // The second round asks again for texts whose places were taken meanwhile, so both a reused
    // place and a repeated lookup are compared with a fresh layout.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& text : texts) {
            EXPECT_TRUE(same(font->cachedLayout(text), font->layout(text)))
                << '"' << text << "\" round " << round;
        }
    }

    // A separate size keeps the allocation count independent of what the loop above left in the
    // shared font.
    const FontPtr other = font->withSize(21);  // fresh kept layouts
    const Font& f = *other;
    // Every place taken, every glyph rendered.
    for (int i = 0; i < 10; ++i) f.cachedLayout("FPS: 0123456789." + std::to_string(i));
    // The address identifies the kept entry. It is taken before counting starts, since this first
    // request may still have to build the layout.
    const TextLayout* first = &f.cachedLayout("FPS: 60");
    const heapcount::Counts before = heapcount::thisThread();
    EXPECT_EQ(&f.cachedLayout("FPS: 60"), first) << "the same text is looked up";
    // This text has 13 characters and the warm-up texts have 17, so the storage of the place it
    // takes is already large enough. Its digits and the point were rendered there too.
    f.cachedLayout("FPS: 59.99998");  // a new value takes the oldest place, in its storage
    f.measure("FPS: 60");
    EXPECT_EQ((heapcount::thisThread() - before).news, 0u);
}

TEST_F(FontTest, MalformedUtf8ShowsReplacementCharacters) {
    // These three bytes are U+FFFD itself in valid UTF-8, which gives the width to expect from a
    // broken sequence.
    const int replacement = font->measure("\xEF\xBF\xBD").width;
    ASSERT_GT(replacement, 0);
    const char* const malformed[] = {
        "\xFF",          // never valid
        "\x80",          // stray continuation byte
        "\xC3",          // cut-off sequence
        "\xE2\x82",      // cut-off sequence
        "\xC0\xAF",      // overlong "/" (lead byte counts, then the stray continuation)
        "\xED\xA0\x80",  // surrogate
        "\xF5\x80\x80\x80",
    };
    for (const char* s : malformed) {
        TextLayout l = font->layout(s);
        ASSERT_FALSE(l.glyphs.empty()) << s;
        // Comparing addresses proves it is the very same cached glyph. Only the first is checked,
        // because the number of replacements differs between the inputs.
        EXPECT_EQ(l.glyphs[0].glyph, &font->glyph(0xFFFD)) << s;
    }
    // The valid "a" before the bad byte must survive, and the replacement adds exactly its own
    // width.
    EXPECT_EQ(font->measure("a\xFF").width, font->measure("a").width + replacement);
    EXPECT_EQ(font->layout("\xE2\x82\xAC").glyphs.size(), 1u) << "a valid three-byte character is one glyph";
}

TEST_F(FontTest, DrawingChangesPixelsInsideTheTextBoxOnly) {
    Texture t = blank(240, 80);
    const Vec2 at(13, 17);
    const std::string text = "Hello, World";
    TextMetrics m = font->measure(text);
    Painter(t).drawText(*font, text, at, Color::black());

    Box changed = changedPixels(t, white);
    ASSERT_FALSE(changed.empty());
    EXPECT_TRUE(changed.within(13, 17, 13 + m.width, 17 + m.height))
        << changed.x0 << "," << changed.y0 << " - " << changed.x1 << "," << changed.y1;
    // The ink spans most of the measured box, so measure and draw agree.
    EXPECT_GT(changed.x1 - changed.x0, m.width * 3 / 4);
    // The baseline is at row 17 + ascender, so the ink has to begin at least ten rows above it.
    EXPECT_LE(changed.y0, 17 + font->ascender() - 10) << "capitals reach well above the baseline";
    // y1 is one past the last inked row, so a larger value means ink on the baseline row or below
    // it.
    EXPECT_GT(changed.y1, 17 + font->ascender()) << "the comma hangs below the baseline";

    // Coverage blends the colour: fully covered pixels are the colour, the rest lie between.
    bool sawSolid = false;
    for (Color32 p : t.pixels()) {
        // Black over opaque white scales the three colour channels equally, so each pixel must
        // stay grey, and its alpha must stay full.
        EXPECT_TRUE(p.r == p.g && p.g == p.b && p.a == 255);
        sawSolid |= p.r == 0;
    }
    EXPECT_TRUE(sawSolid);
}

TEST_F(FontTest, EveryLineIsDrawnOnItsOwnBand) {
    Texture t = blank(100, 100);
    Painter(t).drawText(*font, "A\nB\nC", Vec2(0, 0), Color::black());
    const int lh = font->lineHeight();
    for (int line = 0; line < 3; ++line) {
        // The band needs no fill, because the copy overwrites all of it.
        Texture band(100, lh);
        band.copyRegion(t, 0, line * lh, 100, lh, 0, 0);
        EXPECT_FALSE(changedPixels(band, white).empty()) << "line " << line;
    }
    // The strip under the third line exists only while three line heights stay below 100; a larger
    // font needs a taller texture.
    Texture below(100, 100 - 3 * lh);
    below.copyRegion(t, 0, 3 * lh, 100, 100 - 3 * lh, 0, 0);
    EXPECT_TRUE(changedPixels(below, white).empty());
}

TEST_F(FontTest, ClippedTextMatchesTheUnclippedPixelsInsideTheClip) {
    const std::string text = "Clipping\ntwo lines";
    // The reference drawing: the same text and colour at the same origin, with nothing cut away.
    Texture full = blank(160, 60);
    Painter(full).drawText(*font, text, Vec2(5, 5), Color(0.8f, 0.1f, 0.1f));

    const Rect box(5, 5, 40, 30);  // cuts through both lines
    Texture boxed = blank(160, 60);
    Painter(boxed).drawText(*font, text, box, Color(0.8f, 0.1f, 0.1f));

    Texture clipped = blank(160, 60);
    Painter canvas(clipped);
    canvas.setClip(Rect(20, 10, 50, 12));
    canvas.drawText(*font, text, Vec2(5, 5), Color(0.8f, 0.1f, 0.1f));

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x) {
            // Testing the pixel's centre avoids the question of which side an edge belongs to: x =
            // 44 gives 44.5, inside a box that ends at 45, and x = 45 gives 45.5, outside.
            bool inBox = box.contains({x + 0.5f, y + 0.5f});
            EXPECT_EQ(boxed.getPixel(x, y), inBox ? full.getPixel(x, y) : white) << x << "," << y;
            // The clip of 50 by 12 at (20, 10) covers columns 20 to 69 and rows 10 to 21.
            bool inClip = x >= 20 && x < 70 && y >= 10 && y < 22;
            EXPECT_EQ(clipped.getPixel(x, y), inClip ? full.getPixel(x, y) : white) << x << "," << y;
        }
    // Without these two checks the comparison would also pass if all three drawings were blank.
    EXPECT_FALSE(changedPixels(boxed, white).empty());
    EXPECT_FALSE(changedPixels(clipped, white).empty());
}

TEST_F(FontTest, GlyphsAreRenderedOnceAndShareTheFileAcrossSizes) {
    FontPtr own = font->withSize(12);
    EXPECT_EQ(own->path(), font->path());
    EXPECT_LT(own->lineHeight(), font->lineHeight());
    EXPECT_EQ(own->cachedGlyphCount(), 0u);
    own->measure("aaa bbb");
    // Three distinct characters were measured: "a", the space and "b". Repeats add nothing.
    EXPECT_EQ(own->cachedGlyphCount(), 3u);
    EXPECT_EQ(&own->glyph(U'a'), &own->glyph(U'a'));
    Texture t = blank(10, 10);
    font.reset();  // the other size keeps the shared file alive
    Painter(t).drawText(*own, "b", Vec2(0, 0), Color::black());
    EXPECT_FALSE(changedPixels(t, white).empty());
    // Later tests dereference the shared font, so it has to be back before this one ends. A fatal
    // assertion after the reset would return early and leave it null.
    font = Font::loadDefault(20);
}

TEST(Font, RefusesMissingFilesBadFontsAndSizes) {
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // Font opens the file.
    std::ofstream(dir.file("junk.ttf")) << "this is not a font";
    const std::string real = Font::defaultFontPath();
    // The two size cases use the real font file, so that the size is the only reason left to
    // refuse them.
    struct Case {
        std::string path;
        int size;
        std::string message;
    } cases[] = {
        {dir.file("none.ttf"), 12, "cannot open font file"},
        {dir.file("junk.ttf"), 12, "is not a readable font"},
        {real, 0, "outside 1..1024"},
        {real, 5000, "outside 1..1024"},
    };
    for (const Case& c : cases) {
        try {
            Font f(c.path, c.size);
            ADD_FAILURE() << "loaded " << c.path;
        } catch (const FontError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

TEST(Font, DefaultFontLookupNamesTheMissingFile) {
    // The destructor clears the variable however the test leaves this scope, so later lookups are
    // not sent to the nonexistent path.
    struct EnvGuard {
        EnvGuard() { setenv("SHELL_FONT", "/nonexistent/Font.ttf", 1); }
        ~EnvGuard() { unsetenv("SHELL_FONT"); }
    } guard;
    try {
        Font::defaultFontPath();
        ADD_FAILURE() << "found a font that does not exist";
    } catch (const FontError& e) {
        EXPECT_THAT(e.what(), HasSubstr("/nonexistent/Font.ttf"));
    }
}
