#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/gfx/GlyphAtlas.h"
#include "engine/ui/Text.h"

namespace engine::ui::test {
namespace {

constexpr size_t pageBytes = size_t{GlyphAtlas::pageSize} * GlyphAtlas::pageSize * 4;

class TextAtlasTest : public UiTest {
protected:
    GlyphAtlas& atlas() { return engine.services().get<GlyphAtlas>(); }

    Text* makeLine(GameObject* canvas, Vec2 position, int fontSize) {
        Text* text = makeElement("Line", canvas, {200, 20}, position)->addComponent<Text>();
        text->setFontSize(fontSize);
        text->setHorizontalOverflow(HorizontalWrapMode::Overflow);
        text->setVerticalOverflow(VerticalWrapMode::Overflow);
        return text;
    }

    // The pages a text's quads name, with what each held when the mesh was built.
    std::vector<std::pair<int, uint64_t>> pagesOf(const Text& text) {
        std::vector<std::pair<int, uint64_t>> pages;
        const auto& v = text.mesh().vertices();
        for (size_t q = 0; q + 4 <= v.size(); q += 4) {
            if (v[q].color.a == 0 || v[q].position == v[q + 2].position) continue;
            int page = static_cast<int>(v[q].uv1.x);
            pages.emplace_back(page, atlas().pageSerial(page));
        }
        return pages;
    }
    bool allResident(const std::vector<std::pair<int, uint64_t>>& pages) {
        for (const auto& [page, serial] : pages) {
            if (serial == 0 || atlas().pageSerial(page) != serial) return false;
        }
        return true;
    }
    std::vector<Color32> framePixels() {
        Texture shot(device.frameWidth(), device.frameHeight());
        device.readFrame(shot);
        return shot.pixels();
    }
};

TEST_F(TextAtlasTest, TheBudgetComesFromTheEngineOptions) {
    EXPECT_EQ(atlas().memoryBudget(), EngineOptions{}.glyphAtlasMemory);
    EXPECT_EQ(EngineOptions{}.glyphAtlasMemory, GlyphAtlas::defaultMemoryBudget);
    EngineOptions o = EngineOptions::manual(1);
    o.glyphAtlasMemory = 3 * pageBytes;
    Engine other(o);
    EXPECT_EQ(other.services().get<GlyphAtlas>().memoryBudget(), 3 * pageBytes);
}

// A scrolling chat whose lines ask for huge sizes: the atlas stays within its budget however many
// frames it runs (beyond it only by the pages the lines on screen draw from), every line draws
// from pages it still holds, and sizes stay bounded.
TEST_F(TextAtlasTest, ChatWithHugeSizesStaysWithinTheBudgetOverManyFrames) {
    struct Case {
        int fontSize;
        const char* markup;  // %d: a size within the bound that changes every frame: new glyphs
    };
    const Case chat[] = {
        {14, "<size=%d>WIN</size> the <b>jackpot</b>"},
        {20, "<size=1000>huge</size> <size=%d>and more</size>"},
        {12, "<i><size=%d>slanted shouting</size></i> ok"},
        {16, "<size=%d>\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C</size> \xF0\x9F\x98\x80"},
        {18, "<color=#FF0000><size=%d>RED</size></color><size=4096>!</size>"},
    };
    const size_t budget = 3 * pageBytes;
    atlas().setMemoryBudget(budget);
    GameObject* canvas = makeCanvas("Chat");
    std::vector<Text*> lines;
    lines.reserve(5);
    for (int i = 0; i < 5; ++i) lines.push_back(makeLine(canvas, {0, 40.0f - 20.0f * i}, chat[i].fontSize));

    int framesWithinBudget = 0;
    std::set<int> drawnBefore;
    for (int frame = 0; frame < 300; ++frame) {
        // The newest message enters at the bottom line; the others scroll up.
        for (size_t i = 0; i + 1 < lines.size(); ++i) lines[i]->setText(lines[i + 1]->text());
        const Case& c = chat[frame % 5];
        char text[128];
        std::snprintf(text, sizeof text, c.markup, c.fontSize + frame * 7 % (3 * c.fontSize));
        lines.back()->setFontSize(c.fontSize);
        lines.back()->setText(text);
        engine.step();

        // Over the budget only by pages this frame or the one before drew from: a frame's own
        // pages stay while it draws, and the next frame trims what that left behind.
        std::set<int> drawnFrom;
        for (Text* line : lines) {
            auto pages = pagesOf(*line);
            ASSERT_TRUE(allResident(pages)) << "frame " << frame << ": " << line->text();
            for (const auto& page : pages) drawnFrom.insert(page.first);
            // A glyph is at most four times the line's own size (with some room for its outline).
            const auto& v = line->mesh().vertices();
            for (size_t q = 0; q + 4 <= v.size(); q += 4) {
                if (v[q].color.a == 0) continue;
                ASSERT_LE(v[q].position.y - v[q + 3].position.y, 4.5f * static_cast<float>(line->fontSize()))
                    << line->text();
            }
        }
        std::set<int> recent = drawnFrom;
        recent.insert(drawnBefore.begin(), drawnBefore.end());
        ASSERT_LE(atlas().memoryUsed(), std::max(budget, recent.size() * pageBytes)) << "frame " << frame;
        drawnBefore = drawnFrom;
        if (atlas().memoryUsed() <= budget) ++framesWithinBudget;
    }
    EXPECT_GT(framesWithinBudget, 250);
    EXPECT_GT(atlas().evictedPageCount(), 0u) << "the run did not need to evict";
}

// A text whose pages were evicted while its canvas was off draws the same pixels when it comes
// back: its mesh notices and places its glyphs again.
TEST_F(TextAtlasTest, ATextWhoseGlyphsWereEvictedRedrawsIdentically) {
    atlas().setMemoryBudget(2 * pageBytes);
    GameObject* kept = makeCanvas("Kept", 1);
    Text* text = makeLine(kept, {0, 0}, 20);
    text->setText("Evicted <b>and</b> <i>back</i> \xE2\x96\x88");
    text->setColor({1, 0.5f, 0, 1});
    engine.step();
    const std::vector<Color32> before = framePixels();
    const auto pages = pagesOf(*text);
    ASSERT_FALSE(pages.empty());

    kept->getComponent<Canvas>()->setEnabled(false);
    GameObject* filler = makeCanvas("Filler");
    Text* other = makeLine(filler, {0, 0}, 20);
    for (int frame = 0; frame < 12 && allResident(pages); ++frame) {
        other->setText("<size=" + std::to_string(60 + frame) + ">ABCDEFGHIJKLMNOPQRSTUVWXYZ</size>");
        engine.step();
    }
    ASSERT_FALSE(allResident(pages)) << "the filler did not push the text's pages out";
    filler->setActive(false);
    kept->getComponent<Canvas>()->setEnabled(true);
    EXPECT_FALSE(text->verticesDirty()) << "nothing but the atlas changed for the text";
    engine.step();

    EXPECT_TRUE(allResident(pagesOf(*text)));
    EXPECT_EQ(framePixels(), before);
}

// What a frame draws stays: a page used in this frame is not evicted, even when the frame needs
// more than the budget; the pages go in later frames once unused.
TEST(GlyphAtlasBudget, APageUsedInThisFrameIsNeverEvicted) {
    FontPtr font = Font::loadDefault(700);  // each glyph bigger than a page: a page of its own
    GlyphAtlas atlas(pageBytes);
    atlas.beginFrame();
    const Glyph& w = font->glyph('W');
    const Glyph& m = font->glyph('M');
    int wPage = atlas.place(w)->page;
    uint64_t wSerial = atlas.pageSerial(wPage);
    int mPage = atlas.place(m)->page;
    EXPECT_NE(wPage, mPage);
    EXPECT_EQ(atlas.pageSerial(wPage), wSerial) << "W is drawn in this frame";
    EXPECT_EQ(atlas.residentPageCount(), 2u);
    EXPECT_GT(atlas.memoryUsed(), atlas.memoryBudget());

    // Next frame: W drawn again (touched), then a new glyph: M, unused this frame, goes.
    atlas.beginFrame();
    atlas.touch(wPage);
    const Glyph& a = font->glyph('A');
    int aPage = atlas.place(a)->page;
    EXPECT_EQ(atlas.pageSerial(wPage), wSerial);
    EXPECT_EQ(aPage, mPage) << "the evicted page's index is taken again";
    EXPECT_EQ(atlas.evictedPageCount(), 1u);

    // M placed again gets its pixels back, the same as the first time.
    atlas.beginFrame();
    const AtlasSlot* again = atlas.place(m);
    ASSERT_NE(again, nullptr);
    const Texture& page = *atlas.page(again->page);
    for (int y = 0; y < m.height; y += 7) {
        for (int x = 0; x < m.width; x += 7) {
            ASSERT_EQ(page.getPixel(again->x + x, again->y + y).a,
                      m.coverage[static_cast<size_t>(y) * m.width + x]);
        }
    }
    EXPECT_LE(atlas.residentPageCount(), 2u);
}

}  // namespace
}  // namespace engine::ui::test
