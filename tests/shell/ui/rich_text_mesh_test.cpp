#include <gtest/gtest.h>

#include "RichTextCase.h"
#include "shell/ui/RichTextMesh.h"

namespace GameLib::ui::test {
namespace {

using engine::Color32;
using engine::Rect;
using engine::Vec2;
using engine::Vec3;

constexpr Color32 kMarker{255, 0, 255, 255};

// The glyph quads of the link's text, found without the index arithmetic: the output text laid out
// again with the link's text coloured, and the quads of that colour picked.
std::vector<Vec3> markedQuads(const Generated& g, const HrefInfo& h, const TextGenerationSettings& settings) {
    std::u16string marked = g.output;
    marked.insert(h.matchIndex + h.matchTxt.size(), u"</color>");
    marked.insert(h.matchIndex, u"<color=#FF00FF>");
    TextGenerator gen;
    gen.populate(toUtf8(marked), settings);
    std::vector<Vec3> out;
    const auto& v = gen.verts();
    for (size_t i = 0; i + 4 <= v.size(); i += 4)
        if (v[i].color == kMarker && !degenerate(&v[i])) out.push_back(v[i].position);
    return out;
}

struct RangeCase {
    const char* name;
    std::u16string markup;
    std::vector<int> imagesInside;  // per link: placeholders inside its text
};

std::u16string a(std::u16string_view target, std::u16string_view text) {
    return u"<a href=" + std::u16string(target) + u" u=1 ucolor=#FF8000>" + std::u16string(text) + u"</a>";
}
const std::u16string Q = u"<quad name=icon size=20 width=1/>";

// Both layouts: the range of every link holds exactly the glyph quads of its text, also after
// placeholders, tags, Chinese and two-unit characters; in the compact layout a placeholder inside
// a link's text pushes the range's end back by one quad.
TEST(RichTextMesh, LinkRangesCoverTheQuadsOfTheirCharactersInBothLayouts) {
    const RangeCase cases[] = {
        {"the worked example", u"Go " + a(u"shop", u"now") + u"!", {0}},
        {"an image before the link", Q + u"Go " + a(u"shop", u"now") + u"!", {0}},
        {"two images before and one after", Q + u"x " + Q + u" " + a(u"p", u"link") + Q, {0}},
        {"an image inside the link", u"Go " + a(u"shop", u"n" + Q + u"ow") + u"!", {1}},
        {"tags before and inside",
         u"<b>Go</b> <color=#00ff00>to</color> " + a(u"s", u"<i>the</i> <b>shop</b>"),
         {0}},
        {"Chinese", u"点击" + a(u"x", u"这里") + u"查看" + a(u"y", u"商店"), {0, 0}},
        {"outside the BMP",
         u"\U0001D400 " + a(u"x", u"\U0001D400b\U0001D401") + u" \U0001D402" + a(u"y", u"c"),
         {0, 0}},
        {"a line break inside the link", u"one " + a(u"x", u"two\nthree") + u" four", {0}},
        {"three links", a(u"1", u"a") + u" " + a(u"2", u"b c") + u"\t" + a(u"3", u"d"), {0, 0, 0}},
    };
    for (VertexLayout layout : {VertexLayout::Compact, VertexLayout::Full}) {
        TextGenerationSettings settings = settingsFor(layout);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (layout == VertexLayout::Compact ? " (compact)" : " (full)"));
            Generated g(c.markup, settings);
            bool compact = usesCompactLayout(g.mesh.currentVertCount(), g.output.size());
            // Without tags or whitespace the layouts coincide, and so do the indices.
            EXPECT_TRUE(!compact || layout == VertexLayout::Compact);
            EXPECT_TRUE(layout == VertexLayout::Compact || !compact);
            std::vector<Vec2> positions;
            hideImagePlaceholders(g.mesh, compact ? g.images : g.images2, positions);
            ASSERT_EQ(g.links.size(), c.imagesInside.size());
            for (size_t i = 0; i < g.links.size(); ++i) {
                const HrefInfo& h = g.links[i];
                std::vector<Vec3> expected = markedQuads(g, h, settingsFor(VertexLayout::Compact));
                ASSERT_GT(expected.size(), size_t(c.imagesInside[i]));
                if (compact) expected.resize(expected.size() - c.imagesInside[i]);
                int s = compact ? h.startIndex : h.startIndex2, e = compact ? h.endIndex : h.endIndex2;
                EXPECT_EQ(drawnQuads(g.mesh, s, e), expected) << "link " << i + 1;
            }
        }
    }
}

struct ImageCase {
    const char* name;
    std::u16string markup;
    size_t placeholders;
};

// Every placeholder reports its quad's last vertex (bottom left) and collapses so it draws nothing;
// the other quads stay as generated.
TEST(RichTextMesh, PlaceholdersCollapseAndReportTheirLastVertex) {
    const ImageCase cases[] = {
        {"two images", u"a" + Q + u"b " + Q + u"c", 2},
        {"an image first and one in a link", Q + u"x " + a(u"t", u"y" + Q), 2},
        {"Chinese around an image", u"中" + Q + u"文", 1},
    };
    for (VertexLayout layout : {VertexLayout::Compact, VertexLayout::Full}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Generated g(c.markup, settingsFor(layout));
            bool compact = layout == VertexLayout::Compact;
            const std::vector<int>& images = compact ? g.images : g.images2;
            ASSERT_EQ(images.size(), c.placeholders);
            std::vector<UIVertex> before = g.mesh.vertices();
            std::vector<Vec2> positions;
            hideImagePlaceholders(g.mesh, images, positions);
            ASSERT_EQ(positions.size(), c.placeholders);
            const auto& after = g.mesh.vertices();
            for (size_t k = 0; k < images.size(); ++k) {
                size_t d = static_cast<size_t>(images[k]);
                // The generator's placeholder: transparent, with a size.
                EXPECT_EQ(before[d].color.a, 0);
                EXPECT_FALSE(degenerate(&before[d - 3]));
                EXPECT_EQ(positions[k], (Vec2{before[d].position.x, before[d].position.y}));
                EXPECT_TRUE(degenerate(&after[d - 3]));
                EXPECT_EQ(after[d - 3], before[d - 3]);
            }
            size_t changed = 0;
            for (size_t i = 0; i < before.size(); ++i) changed += before[i] == after[i] ? 0 : 1;
            EXPECT_EQ(changed, 3 * c.placeholders);
        }
    }
}

// Indices that point past the mesh (truncated text) or before it are skipped.
TEST(RichTextMesh, PlaceholdersPastTheMeshAreSkipped) {
    Generated g(u"ab" + Q, settingsFor(VertexLayout::Compact));
    std::vector<UIVertex> before = g.mesh.vertices();
    std::vector<Vec2> positions{{9, 9}};
    hideImagePlaceholders(g.mesh, {g.mesh.currentVertCount() + 3, 2, -117}, positions);
    EXPECT_TRUE(positions.empty());
    EXPECT_EQ(g.mesh.vertices(), before);
}

struct BoxCase {
    const char* name;
    std::u16string markup;
    Vec2 extents;
    std::vector<size_t> boxesPerLink;
};

// A new rectangle starts where the link's next quad lies left of the rectangle so far: one per line
// when each line of the link starts further left than the last (a line that starts no further left
// joins the rectangle of the line above). Each quad of the link lies in exactly one rectangle.
TEST(RichTextMesh, OneBoxPerLineOfEveryLink) {
    const BoxCase cases[] = {
        {"one line", u"Go " + a(u"shop", u"now") + u"!", {1000, 400}, {1}},
        {"wrapped onto a second line", u"aaa " + a(u"x", u"bbb ccc") + u" d", {90, 400}, {2}},
        {"a line break, two links",
         u"x " + a(u"x", u"one\ntwo") + u" " + a(u"y", u"four"),
         {1000, 400},
         {2, 1}},
        {"a third line no further left joins the second",
         u"x " + a(u"x", u"one\ntwo\nthree"),
         {1000, 400},
         {2}},
        {"Chinese wraps between characters", u"ab " + a(u"x", u"一二三四五六七八九十"), {110, 400}, {2}},
    };
    for (VertexLayout layout : {VertexLayout::Compact, VertexLayout::Full}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Generated g(c.markup, settingsFor(layout, c.extents));
            bool compact = layout == VertexLayout::Compact;
            ASSERT_EQ(g.links.size(), c.boxesPerLink.size());
            for (size_t i = 0; i < g.links.size(); ++i) {
                HrefInfo& h = g.links[i];
                int s = compact ? h.startIndex : h.startIndex2, e = compact ? h.endIndex : h.endIndex2;
                measureLineBoxes(g.mesh, s, e, h.boxes);
                ASSERT_EQ(h.boxes.size(), c.boxesPerLink[i]) << "link " << i + 1;
                const auto& v = g.mesh.vertices();
                for (int q = s; q + 3 <= e; q += 4) {
                    if (degenerate(&v[static_cast<size_t>(q)])) continue;
                    int holding = 0;
                    for (const Rect& r : h.boxes) {
                        bool all = true;
                        for (int k = 0; k < 4; ++k) {
                            Vec3 p = v[static_cast<size_t>(q + k)].position;
                            all = all && p.x >= r.x && p.x <= r.xMax() && p.y >= r.y && p.y <= r.yMax();
                        }
                        holding += all ? 1 : 0;
                    }
                    EXPECT_EQ(holding, 1) << "quad " << q / 4;
                }
                for (size_t m = 1; m < h.boxes.size(); ++m)
                    EXPECT_LE(h.boxes[m].yMax(), h.boxes[m - 1].y + 0.01f) << "each box below the one before";
            }
        }
    }
}

struct EdgeBoxCase {
    const char* name;
    int s, e;  // range, in vertices of a mesh of "abc" (12 vertices)
    std::vector<Rect> expected;
};

// The range's ends: cut at the mesh, nothing past it, an empty box for an empty range.
TEST(RichTextMesh, BoxesAtTheEdgesOfTheMesh) {
    Generated g(u"abc", settingsFor(VertexLayout::Compact));
    const auto& v = g.mesh.vertices();
    ASSERT_EQ(v.size(), 12u);
    auto at = [&](int i) { return Rect{v[i].position.x, v[i].position.y, 0, 0}; };
    auto span = [&](int first, int last) {
        float x0 = v[first].position.x, y0 = v[first + 2].position.y, x1 = v[first].position.x, y1 = y0;
        for (int i = first; i <= last; ++i) {
            x0 = std::min(x0, v[i].position.x), x1 = std::max(x1, v[i].position.x);
            y0 = std::min(y0, v[i].position.y), y1 = std::max(y1, v[i].position.y);
        }
        return Rect{x0, y0, x1 - x0, y1 - y0};
    };
    const EdgeBoxCase cases[] = {
        {"whole", 0, 11, {span(0, 11)}},
        {"cut at the end", 8, 40, {span(8, 11)}},
        {"starts past the end", 12, 15, {}},
        {"empty range: a point at its start", 4, 3, {at(4)}},
        {"starts before the mesh: from vertex 0", -4, 3, {span(0, 3)}},
        {"ends before the mesh", -8, -5, {at(0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rect> boxes{{1, 2, 3, 4}};
        measureLineBoxes(g.mesh, c.s, c.e, boxes);
        EXPECT_EQ(boxes, c.expected);
    }
}

// The underline of a box: the dash's vertices (uv, page) tinted with the link's colour, from 2
// below to 3 above the box's bottom, widened by 4.5 % at each end.
TEST(RichTextMesh, UnderlineQuadsFollowTheBoxes) {
    TextGenerator gen;
    gen.populate("\xE2\x80\x94", settingsFor(VertexLayout::Compact));
    ASSERT_EQ(gen.vertexCount(), 4);
    UIVertex dash[4], scratch[4];
    for (int k = 0; k < 4; ++k) dash[k] = gen.verts()[k];
    VertexHelper mesh;
    mesh.addVert(UIVertex{});
    std::vector<Rect> boxes{{10, 20, 100, 24}, {-5, -30, 40.5f, 24}};
    const Color32 colour{1, 2, 3, 255};
    addUnderline(mesh, boxes, colour, dash, scratch);
    ASSERT_EQ(mesh.currentVertCount(), 1 + 8);
    for (size_t b = 0; b < boxes.size(); ++b) {
        const Rect& r = boxes[b];
        float g = static_cast<float>(static_cast<double>(r.width) * 0.045);
        const Vec3 corners[4] = {{r.x - g, r.y - 2, 0},
                                 {r.xMax() + g, r.y - 2, 0},
                                 {r.xMax() + g, r.y + 3, 0},
                                 {r.x - g, r.y + 3, 0}};
        for (int k = 0; k < 4; ++k) {
            const UIVertex& v = mesh.vertices()[1 + 4 * b + k];
            EXPECT_EQ(v.position, corners[k]);
            EXPECT_EQ(v.color, colour);
            EXPECT_EQ(v.uv0, dash[k].uv0);
            EXPECT_EQ(v.uv1, dash[k].uv1);
        }
    }
}

struct HitCase {
    Vec2 point;
    int link;
};

// Left and bottom edges are inside, right and top edges outside; the first link in text order wins.
TEST(RichTextMesh, ClicksFindTheFirstLinkWhoseBoxHoldsThePoint) {
    std::vector<HrefInfo> links(3);
    links[0].boxes = {{0, 0, 10, 10}};
    links[1].boxes = {{20, 0, 10, 10}, {0, -20, 10, 10}};
    links[2].boxes = {{5, 5, 10, 10}, {40, 0, 0, 0}};
    const HitCase cases[] = {
        {{0, 0}, 1},   {{9.99f, 9.99f}, 1}, {{10, 5}, 3}, {{5, 10}, 3}, {{12, 12}, 3}, {{25, 5}, 2},
        {{5, -15}, 2}, {{5, -10}, 0},       {{40, 0}, 0}, {{-1, 0}, 0}, {{7, 7}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(hitLink(links, c.point), c.link) << c.point.x << ", " << c.point.y;
}

}  // namespace
}  // namespace GameLib::ui::test
