#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/Text.h"
#include "shell/ui/LinkImageText.h"
#include "shell/ui/LinkImageTextII.h"
#include "shell/ui/Utf16.h"
#include "tests/engine/ui/UiFixture.h"

namespace GameLib::ui::test {
namespace {

using engine::Color32;
using engine::GameObject;
using engine::Rect;
using engine::Vec2;

const std::string Q = "<quad name=icon size=20 width=1/>";

std::string link(const std::string& target, int u, const std::string& colour, const std::string& text) {
    return "<a href=" + target + " u=" + std::to_string(u) + " ucolor=" + colour + ">" + text + "</a>";
}

Vec2 centre(const Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// The screen is 200 x 100 and the canvas's centre is pixel (100, 50); texts sit at the centre.
class LinkTextTest : public engine::ui::test::UiTest {
protected:
    template <class T = LinkImageTextII>
    T* makeText(const std::string& markup, Vec2 size = {200, 100}) {
        canvas_ = canvas_ ? canvas_ : makeCanvas("Canvas");
        T* t = makeElement("Text", canvas_, size)->template addComponent<T>();
        t->setFontSize(20);
        t->setText(markup);
        return t;
    }
    void rebuild() { engine::ui::updateCanvases(engine.world()); }

    // Local point (y up, from the element's pivot at the screen centre) to a pixel.
    static std::pair<int, int> pixelOf(Vec2 local) {
        return {static_cast<int>(std::floor(100 + local.x)), static_cast<int>(std::floor(50 - local.y))};
    }

    GameObject* canvas_ = nullptr;
};

TEST_F(LinkTextTest, EveryNotificationReparsesTheText) {
    LinkImageTextII* t = makeText("Go " + link("shop", 1, "#FF8000", "now") + "!");
    EXPECT_EQ(t->outputText(), "Go now!");
    ASSERT_EQ(t->hrefInfos().size(), 1u);
    const HrefInfo& h = t->hrefInfos()[0];
    EXPECT_EQ(h.name, "shop");
    EXPECT_EQ(h.matchIndex, 3);
    EXPECT_EQ((std::array{h.startIndex2, h.endIndex2, h.startIndex, h.endIndex}),
              (std::array{12, 23, 8, 19}));
    EXPECT_EQ(h.color, (Color32{255, 128, 0, 255}));

    t->setText("plain " + Q);
    EXPECT_EQ(t->outputText(), "plain " + Q);
    EXPECT_TRUE(t->hrefInfos().empty());
    EXPECT_EQ(t->imagesVertexIndex(), std::vector<int>{5 * 4 + 3});
    EXPECT_EQ(t->imagesVertexIndex2(), std::vector<int>{6 * 4 + 3});
}

TEST_F(LinkTextTest, ConstructionDefaults) {
    LinkImageTextII* t = makeText("");
    EXPECT_TRUE(t->isSwallow());
    EXPECT_EQ(t->textHeight, 22);
    ASSERT_TRUE(t->onLinkClick());
    EXPECT_EQ(t->onLinkClick()->listenerCount(), 0);
    EXPECT_TRUE(t->m_positionList.empty());
    EXPECT_FALSE(t->funLoadSprite);
    EXPECT_EQ(t->outputText(), "");
}

// The canvas update lays out the output text, hides both placeholders and reports their last
// vertices, measures the links and appends one underline quad per box of an underlined link.
TEST_F(LinkTextTest, MeshBuildHidesPlaceholdersMeasuresLinksAndUnderlines) {
    LinkImageTextII* t = makeText(Q + "a " + link("p", 1, "#FF0000", "one") + " " + Q + " " +
                                  link("q", 0, "#00FF00", "two") + " " + link("r", 1, "#0000FF", "three"));
    rebuild();
    const auto& mesh = t->mesh().vertices();
    engine::ui::TextGenerator plain;
    plain.populate(t->outputText(), t->getGenerationSettings({200, 100}));
    const auto& generated = plain.verts();
    ASSERT_EQ(mesh.size(), generated.size() + size_t{2} * 4);  // two underlined links on one line each

    ASSERT_EQ(t->m_positionList.size(), 2u);
    const std::vector<int>& images = plain.vertexLayout() == engine::ui::VertexLayout::Compact
                                         ? t->imagesVertexIndex()
                                         : t->imagesVertexIndex2();
    for (size_t k = 0; k < 2; ++k) {
        size_t d = static_cast<size_t>(images[k]);
        EXPECT_EQ(t->m_positionList[k], (Vec2{generated[d].position.x, generated[d].position.y}));
        for (size_t i = d - 3; i <= d; ++i) EXPECT_EQ(mesh[i].position, generated[d - 3].position);
    }
    const auto& links = t->hrefInfos();
    ASSERT_EQ(links.size(), 3u);
    for (const HrefInfo& h : links) ASSERT_EQ(h.boxes.size(), 1u) << h.name;
    // The underlines come after the text, in link order, tinted with each link's colour.
    EXPECT_EQ(mesh[generated.size()].color, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(mesh[generated.size() + 4].color, (Color32{0, 0, 255, 255}));
    EXPECT_FLOAT_EQ(mesh[generated.size()].position.y, links[0].boxes[0].y - 2);
    EXPECT_FLOAT_EQ(mesh[generated.size() + 4].position.y, links[2].boxes[0].y - 2);
}

struct ClickCase {
    const char* name;
    std::string markup;
    Vec2 size;
    std::vector<size_t> boxes;  // per link
};

// A click at the centre of any box of a link reports that link's 1-based number, also on the
// second line of a wrapped link; u=0 links are clickable too.
TEST_F(LinkTextTest, ClicksAtTheCentreOfEveryBoxReportTheLinkNumber) {
    const ClickCase cases[] = {
        {"three links on one line",
         link("a", 1, "#FF0000", "one") + " " + link("b", 0, "#FF0000", "two") + " " +
             link("c", 1, "#FF0000", "three"),
         {200, 100},
         {1, 1, 1}},
        {"a wrapped link", "xx " + link("a", 1, "#FF0000", "wrapped link text") + " y", {120, 100}, {2}},
        {"Chinese", "点击" + link("a", 1, "#FF0000", "这里") + "查看", {200, 100}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkImageTextII* t = makeText(c.markup, c.size);
        std::vector<int> heard;
        t->onLinkClick()->addListener([&](int n) { heard.push_back(n); });
        rebuild();
        const auto& links = t->hrefInfos();
        ASSERT_EQ(links.size(), c.boxes.size());
        std::vector<int> expected;
        for (size_t i = 0; i < links.size(); ++i) {
            ASSERT_EQ(links[i].boxes.size(), c.boxes[i]);
            for (const Rect& r : links[i].boxes) {
                EXPECT_EQ(t->clickAt(centre(r)), static_cast<int>(i) + 1);
                expected.push_back(static_cast<int>(i) + 1);
            }
        }
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(t->clickAt({-99, -49}), 0);  // the bottom-left corner: no link there
        EXPECT_EQ(heard.size(), expected.size());
        engine::GameObject::destroyImmediate(t->gameObject());
    }
}

// A link whose text draws nothing gets one empty box at the next drawn character (none when nothing
// drawn follows); no click hits it.
TEST_F(LinkTextTest, ALinkOfOnlyWhitespaceOrTagsHasOneEmptyBox) {
    LinkImageTextII* last = makeText("ab" + link("x", 1, "#FF0000", " "));
    rebuild();
    ASSERT_EQ(last->hrefInfos().size(), 1u);
    EXPECT_TRUE(last->hrefInfos()[0].boxes.empty());
    engine::GameObject::destroyImmediate(last->gameObject());

    for (std::string inner : {" ", "<b></b>", "\n"}) {
        SCOPED_TRACE(inner);
        LinkImageTextII* t = makeText("ab" + link("x", 1, "#FF0000", inner) + "cd");
        rebuild();
        ASSERT_EQ(t->hrefInfos().size(), 1u);
        ASSERT_EQ(t->hrefInfos()[0].boxes.size(), 1u);
        Rect r = t->hrefInfos()[0].boxes[0];
        EXPECT_EQ(r.width, 0);
        EXPECT_EQ(r.height, 0);
        EXPECT_EQ(t->clickAt({r.x, r.y}), 0);
        engine::GameObject::destroyImmediate(t->gameObject());
    }
}

// Links and images past the last line kept (truncated text) get no boxes and no positions.
TEST_F(LinkTextTest, TruncatedTextDropsTheLinksAndImagesItCuts) {
    LinkImageTextII* t = makeText(
        link("a", 1, "#FF0000", "top") + "\n\n\n\n\n\n" + link("b", 1, "#FF0000", "gone") + Q, {200, 40});
    rebuild();
    ASSERT_EQ(t->hrefInfos().size(), 2u);
    EXPECT_EQ(t->hrefInfos()[0].boxes.size(), 1u);
    EXPECT_TRUE(t->hrefInfos()[1].boxes.empty());
    EXPECT_TRUE(t->m_positionList.empty());
}

TEST_F(LinkTextTest, PreferredSizesMeasureTheOutputText) {
    const std::string markup = "Go " + link("shop", 1, "#FF8000", "now") + "!";
    LinkImageTextII* t = makeText(markup);
    engine::ui::Text* plain = makeText<engine::ui::Text>("Go now!");
    EXPECT_GT(t->preferredWidth(), 0);
    EXPECT_FLOAT_EQ(t->preferredWidth(), plain->preferredWidth());
    EXPECT_FLOAT_EQ(t->preferredHeight(), plain->preferredHeight());

    // A long single line is as wide as the rectangle, no wider.
    LinkImageTextII* wide = makeText(std::string(60, 'w') + link("x", 0, "#000000", "end"), {150, 100});
    wide->setHorizontalOverflow(engine::ui::HorizontalWrapMode::Overflow);
    EXPECT_FLOAT_EQ(wide->preferredWidth(), 150);
}

// Both components ask for their widest line laid out without wrapping, cut at the rectangle's
// width (200): a long line asks for exactly that, not for the width it has once wrapped.
TEST_F(LinkTextTest, PreferredWidthIsTheWidestUnwrappedLineUpToTheRectangle) {
    const std::string words = "one two three four five six seven eight nine ten eleven";
    struct Case {
        const char* name;
        std::string markup;
        std::string widestLine;  // empty: wider than the rectangle
    };
    const Case cases[] = {
        {"short text", "Go " + link("shop", 1, "#FF8000", "now") + "!", "Go now!"},
        {"long single line", words + " " + link("x", 0, "#000000", "twelve"), ""},
        {"explicit line breaks", "ab\n" + link("x", 1, "#FF0000", "the widest line") + "\ncd",
         "the widest line"},
    };
    ASSERT_GT(makeText<engine::ui::Text>(words + " twelve")->preferredWidth(), 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float expected = 200;
        if (!c.widestLine.empty()) {
            expected = makeText<engine::ui::Text>(c.widestLine)->preferredWidth();
            ASSERT_GT(expected, 0);
            ASSERT_LT(expected, 200);
        }
        EXPECT_FLOAT_EQ(makeText<LinkImageTextII>(c.markup)->preferredWidth(), expected);
        EXPECT_FLOAT_EQ(makeText<LinkImageText>(c.markup)->preferredWidth(), expected);
    }
}

TEST_F(LinkTextTest, UnderlinesDrawInTheLinkColourUnderEveryLine) {
    compositor.setClearColor(engine::Color::black());
    LinkImageTextII* t = makeText("xx " + link("a", 1, "#FF8000", "wrapped link text") + " y", {120, 100});
    t->setColor({0, 0, 1, 1});
    engine.step();
    const auto& boxes = t->hrefInfos()[0].boxes;
    ASSERT_EQ(boxes.size(), 2u);
    for (const Rect& r : boxes) {
        SCOPED_TRACE(r.y);
        for (float fx : {0.1f, 0.5f, 0.9f}) {
            auto [x, y] = pixelOf({r.x + r.width * fx, r.y + 0.5f});
            EXPECT_TRUE(engine::ui::test::blendedNear(pixel(x, y), Color32{255, 128, 0, 255}))
                << x << ", " << y;
        }
        // Below the band: the clear colour.
        auto [x, y] = pixelOf({r.x + r.width / 2, r.y - 3});
        EXPECT_EQ(pixel(x, y), engine::ui::test::black32);
    }
}

TEST_F(LinkTextTest, InlineImagePlaceholdersDrawNothing) {
    compositor.setClearColor(engine::Color::black());
    makeImage("Behind", makeCanvas("Back", -1), {200, 100}, {0, 1, 0, 1});
    LinkImageTextII* t = makeText("ab" + Q + "cd " + link("x", 0, "#FF0000", Q + "ef"));
    t->setColor({1, 0, 0, 1});
    engine.step();
    ASSERT_EQ(t->m_positionList.size(), 2u);
    for (Vec2 corner : t->m_positionList) {
        // The placeholder's quad is 20 x 20 units above its bottom-left corner.
        for (Vec2 at : {Vec2{2, 2}, Vec2{10, 10}, Vec2{18, 18}}) {
            auto [x, y] = pixelOf({corner.x + at.x, corner.y + at.y});
            EXPECT_EQ(pixel(x, y), engine::ui::test::green32) << x << ", " << y;
        }
    }
    // The glyphs around them do draw.
    int red = 0;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 100; ++y) red += pixel(x, y).r > 200 ? 1 : 0;
    EXPECT_GT(red, 20);
}

// The older component lays its text out in the full layout whatever the build's choice, and its
// full-layout indices find the links and images in it.
TEST_F(LinkTextTest, TheOlderComponentUsesTheFullLayout) {
    LinkImageText* t = makeText<LinkImageText>(
        "a " + Q + " " + link("p", 1, "#FF0000", "one") + " b " + link("q", 0, "#00FF00", "two words") + Q,
        {400, 100});
    std::vector<int> heard;
    t->onLinkClick()->addListener([&](int n) { heard.push_back(n); });
    rebuild();
    size_t units = toUtf16(t->outputText()).size();
    ASSERT_EQ(t->mesh().vertices().size(), units * 4 + 4);  // one underlined link on one line
    EXPECT_EQ(t->imagesVertexIndex().size(), 2u);
    EXPECT_EQ(t->m_positionList.size(), 2u);
    const auto& links = t->hrefInfos();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[1].startIndex, static_cast<int>(t->outputText().find("two")) * 4);
    for (size_t i = 0; i < links.size(); ++i) {
        ASSERT_EQ(links[i].boxes.size(), 1u);
        EXPECT_EQ(t->clickAt(centre(links[i].boxes[0])), static_cast<int>(i) + 1);
    }
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace GameLib::ui::test
