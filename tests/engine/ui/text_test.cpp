/*
 * Runs Text components inside a real engine and checks both the mesh they build and the pixels
 * that reach the frame. Setting a property marks the vertices dirty, and the next canvas update,
 * run directly or as part of engine.step, calls onPopulateMesh to fill the mesh from the text's
 * generator. A test therefore has to step before it reads a mesh, a layout or a pixel. Two derived
 * components hook into that path, one changing the finished quads and counting notifications, the
 * other laying out a different string. Most pixel checks use a solid block glyph, whose inside has
 * one plain colour.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "UiFixture.h"
#include "engine/assets/AssetPackage.h"
#include "engine/assets/PackageWriter.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/Text.h"
#include "tests/engine/assets/TempDir.h"

namespace engine::ui::test {
namespace {

const char* const block = "\xE2\x96\x88";  // U+2588, a glyph that covers its whole box

// Hides the first quad the way link and image components do (all corners onto its first vertex),
// and draws a copy of the second quad's texels as a bar below the text.
class EditedText : public Text {
public:
    // Counts from construction on, including the setters in makeText, so tests compare with a
    // value they saved earlier and not with zero.
    int dirtyCalls = 0;
    void setVerticesDirty() override {
        Text::setVerticesDirty();
        ++dirtyCalls;
    }

protected:
    void onPopulateMesh(VertexHelper& vh) override {
        // The base call comes first because it puts the glyph quads into vh, and the edits below
        // need them there.
        Text::onPopulateMesh(vh);
        // The edit needs two quads. A text of one block keeps its plain 4 vertices, while one of
        // three blocks ends with 12 + 4 = 16.
        if (vh.currentVertCount() < 8) return;
        UIVertex first, v;
        vh.populateUIVertex(first, 0);
        vh.populateUIVertex(v, 3);
        // Vertices 1 to 3 become copies of vertex 3 at the position of vertex 0. The quad then has
        // no area and draws nothing, but it stays in the mesh, so later quads keep their indices.
        for (int i = 3; i >= 1; --i) {
            v.position = first.position;
            vh.setUIVertex(v, i);
        }
        UIVertex bar[4];
        // Copying whole vertices carries the texture coordinates along; only position and colour
        // are replaced below, so the bar samples the second glyph.
        for (int k = 0; k < 4; ++k) vh.populateUIVertex(bar[k], 4 + k);
        // The corners follow the order of the generated quads: top left, top right, bottom right,
        // bottom left. On the screen the bar covers x 40 to 160 and y 80 to 90.
        const Vec3 corners[4] = {{-60, -30, 0}, {60, -30, 0}, {60, -40, 0}, {-60, -40, 0}};
        for (int k = 0; k < 4; ++k) {
            bar[k].position = corners[k];
            bar[k].color = {0, 0, 255, 255};
        }
        vh.addUIVertexQuad(bar);
    }
};

// Lays out its text without the tags of its own kind, "[" and "]", the way markup components do.
class BracketFreeText : public EditedText {
protected:
    // Replaces the mesh step of EditedText without calling it, so there is no hidden quad and no
    // bar; what it inherits for the tests is the notification counter.
    void onPopulateMesh(VertexHelper& vh) override {
        std::string shown;
        for (char c : text()) {
            if (c != '[' && c != ']') shown += c;
        }
        // Passes the string straight to the layout. Going through setText would change the
        // component's own text and mark it dirty in the middle of a rebuild.
        populateTextMesh(shown, vh);
    }
};

class TextTest : public UiTest {
protected:
    template <class T = Text>
    T* makeText(const std::string& content, Vec2 size = {200, 100}, Color color = {1, 0, 0, 1}) {
        // The first call creates the canvas and later calls add to the same one, so several texts
        // in a test share it.
        canvas = canvas ? canvas : makeCanvas("Canvas");
        T* text = makeElement("Text", canvas, size)->addComponent<T>();
        text->setFontSize(40);
        text->setText(content);
        text->setColor(color);
        return text;
    }

    // A quad's box on the screen: local (0, 0) is the screen's centre, y up.
    static Rect screenBox(const Text& text, int quad, float scale = 1) {
        // Holds for elements centred on the canvas, in a frame of 200 by 100. With corners (-12,
        // 20) and (12, -20) at scale 1 the box starts at x = 88, y = 50 - 20 = 30 and measures 24
        // by 40. The index counts quads of the mesh, which differ from characters in the compact
        // layout.
        const auto& v = text.mesh().vertices();
        Vec3 tl = v[static_cast<size_t>(quad) * 4].position,
             br = v[static_cast<size_t>(quad) * 4 + 2].position;
        return {100 + tl.x * scale, 50 - tl.y * scale, (br.x - tl.x) * scale, (tl.y - br.y) * scale};
    }
    Color32 centreOf(const Rect& r) {
        return pixel(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
    }

    // Null until the first makeText, so a test that uses the canvas must make a text before.
    GameObject* canvas = nullptr;
};

TEST_F(TextTest, DrawsTheGeneratedQuadsWhereTheirVerticesSay) {
    Text* text = makeText(block);
    text->setAlignment(TextAnchor::MiddleCenter);
    engine.step();
    // One visible character without tags gives four vertices in either layout.
    ASSERT_EQ(text->mesh().currentVertCount(), 4);
    EXPECT_EQ(text->mesh().vertices(), text->cachedTextGenerator().verts());
    Rect r = screenBox(*text, 0);
    ASSERT_GT(r.width, 10);
    ASSERT_GT(r.height, 10);
    EXPECT_NEAR(r.x + r.width / 2, 100, 2);  // centred
    // Rounding inward finds the pixels that lie wholly inside: a box from 88.3 to 111.7 gives x0 =
    // 89 and x1 = 110. The samples go one pixel further in and two pixels out, clear of blended
    // edges.
    const int x0 = static_cast<int>(std::ceil(r.x)), x1 = static_cast<int>(std::floor(r.xMax())) - 1;
    const int y0 = static_cast<int>(std::ceil(r.y)), y1 = static_cast<int>(std::floor(r.yMax())) - 1;
    for (auto [x, y] : {std::pair{x0 + 1, y0 + 1}, {x1 - 1, y0 + 1}, {x0 + 1, y1 - 1}, {x1 - 1, y1 - 1}}) {
        EXPECT_EQ(pixel(x, y), red32) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{x0 - 2, (y0 + y1) / 2},
                        {x1 + 2, (y0 + y1) / 2},
                        {(x0 + x1) / 2, y0 - 2},
                        {(x0 + x1) / 2, y1 + 2}}) {
        EXPECT_EQ(pixel(x, y), black32) << x << "," << y;
    }
}

TEST_F(TextTest, ColourTagsColourTheirCharacters) {
    Text* text = makeText(std::string("<color=#00FF00>") + block + "</color>" + block + "<color=blue>" +
                          block + "</color>");
    engine.step();
    // The blocks' quads: the drawn characters' in the compact layout, units 15, 24, 37 in the full.
    bool full = TextGenerator::defaultVertexLayout() == VertexLayout::Full;
    // The full layout has a quad per unit: 15 + 1 + 8 + 1 + 12 + 1 + 8 = 46, with the blocks at
    // 15, 24 and 37.
    ASSERT_EQ(text->mesh().currentQuadCount(), full ? 46 : 3);
    EXPECT_EQ(centreOf(screenBox(*text, full ? 15 : 0)), green32);
    EXPECT_EQ(centreOf(screenBox(*text, full ? 24 : 1)), red32);
    EXPECT_EQ(centreOf(screenBox(*text, full ? 37 : 2)), blue32);
    // Without rich text the tags are characters.
    text->setSupportRichText(false);
    // At size 40 the tags written out do not fit the 200 by 100 box, and truncated lines would
    // lower the count.
    text->setHorizontalOverflow(HorizontalWrapMode::Overflow);
    text->setVerticalOverflow(VerticalWrapMode::Overflow);
    engine.step();
    // All 46 units are now visible characters and none is a space, so both layouts give the same
    // number.
    EXPECT_EQ(text->mesh().currentQuadCount(), 15 + 8 + 12 + 8 + 3);
}

TEST_F(TextTest, ADerivedComponentsMeshIsDrawnAsItLeftIt) {
    auto* text = makeText<EditedText>(std::string(block) + block);
    engine.step();
    ASSERT_EQ(text->mesh().currentQuadCount(), 3);
    Rect hidden = screenBox(*text, 0), shown = screenBox(*text, 1);
    Rect plainFirst;
    {
        // The component edited the mesh and not the generator, whose vertices still tell where the
        // first block would have been.
        TextGenerator& g = text->cachedTextGenerator();
        const Vec3 tl = g.verts()[0].position, br = g.verts()[2].position;
        plainFirst = {100 + tl.x, 50 - tl.y, br.x - tl.x, tl.y - br.y};
    }
    EXPECT_EQ(hidden.width, 0);
    EXPECT_EQ(centreOf(plainFirst), black32);  // the hidden quad draws nothing
    EXPECT_EQ(centreOf(shown), red32);
    EXPECT_EQ(pixel(100, 50 + 35), blue32);  // the bar, through the block glyph's texels
    EXPECT_EQ(pixel(100, 50 + 45), black32);
}

TEST_F(TextTest, ADerivedComponentLaysOutATextOfItsOwnWithoutNotifying) {
    auto* text = makeText<BracketFreeText>(std::string("[") + block + "][" + block + "]");
    // Taken after makeText, whose setters notify; from here on a rebuild must not add a call.
    int calls = text->dirtyCalls;
    engine.step();
    EXPECT_EQ(text->dirtyCalls, calls);
    // Two blocks remain once the brackets are removed before layout, so no quads stand in for them
    // in either layout.
    EXPECT_EQ(text->mesh().currentQuadCount(), 2);
    EXPECT_EQ(text->text(), std::string("[") + block + "][" + block + "]");
    EXPECT_EQ(centreOf(screenBox(*text, 1)), red32);
}

TEST_F(TextTest, VerticesDirtyRebuildsAtTheNextCanvasUpdate) {
    auto* text = makeText<EditedText>(block);
    EXPECT_TRUE(text->verticesDirty());
    // Updates the canvases without a whole engine step, which shows that the mesh is built in this
    // stage.
    updateCanvases(engine.world());
    EXPECT_FALSE(text->verticesDirty());
    EXPECT_EQ(text->mesh().currentVertCount(), 4);

    int calls = text->dirtyCalls;
    text->setText(std::string(block) + block + block);
    // The setter notifies at once, but the mesh keeps its old vertices until the update.
    EXPECT_EQ(text->dirtyCalls, calls + 1);
    EXPECT_EQ(text->mesh().currentVertCount(), 4);  // not before the update
    engine.step();
    EXPECT_EQ(text->mesh().currentVertCount(), 16);  // three quads and the bar

    // Each property that changes the mesh notifies; setting the same value does not.
    calls = text->dirtyCalls;
    text->setText(text->text());
    text->setFontSize(40);
    EXPECT_EQ(text->dirtyCalls, calls);
    // Eight setters with new values give eight calls: notifications are not merged, even though
    // one rebuild will serve them all.
    text->setFontSize(20);
    text->setColor({0, 1, 0, 1});
    text->setLineSpacing(2);
    text->setAlignment(TextAnchor::LowerRight);
    text->setFontStyle(FontStyle::Bold);
    text->setHorizontalOverflow(HorizontalWrapMode::Overflow);
    text->setVerticalOverflow(VerticalWrapMode::Overflow);
    text->setResizeTextForBestFit(true);
    EXPECT_EQ(text->dirtyCalls, calls + 8);
    text->setEnabled(false);
    text->setEnabled(true);
    EXPECT_EQ(text->dirtyCalls, calls + 9);  // enabling notifies too

    // A new rectangle rebuilds without a notification.
    engine.step();
    Rect before = text->cachedTextGenerator().rectExtents();
    text->setResizeTextForBestFit(false);
    engine.step();
    // Text aligned right ends at half the box width from the centre, so its right edge moves from
    // about 100 to 50 when the width goes from 200 to 100.
    text->rectTransform()->setSizeDelta({100, 100});
    engine.step();
    EXPECT_NE(text->cachedTextGenerator().rectExtents().xMax(), before.xMax());
    EXPECT_NEAR(text->cachedTextGenerator().rectExtents().xMax(), 50, 1);  // lower right of the new box
}

TEST_F(TextTest, PixelsPerUnitFollowTheCanvasScale) {
    Text* text = makeText(block, {100, 50});
    // At scale 2 the element of 100 by 50 units covers the whole frame of 200 by 100 pixels.
    canvas->getComponent<Canvas>()->setScaleFactor(2);
    engine.step();
    EXPECT_EQ(text->pixelsPerUnit(), 2);
    Rect r = screenBox(*text, 0, 2);  // units to pixels
    EXPECT_EQ(centreOf(r), red32);
    // Rasterised at 80 pixels, laid out in units: the size of 40 pixels in units.
    TextGenerator g;
    TextGenerationSettings s = text->getGenerationSettings({0, 0});
    EXPECT_EQ(s.scaleFactor, 2);
    // The generator measures in pixels and the component reports units, hence the division by the
    // scale of 2.
    EXPECT_NEAR(text->preferredWidth(), g.getPreferredWidth(block, s) / 2, 0.01f);
    s.scaleFactor = 1;
    // Measured at 40 pixels instead of 80, the advances may round differently, so the widths agree
    // only to within a unit.
    EXPECT_NEAR(text->preferredWidth(), g.getPreferredWidth(block, s), 1.0f);
    EXPECT_NEAR(text->preferredHeight(), TextGenerator::defaultFont()->sized(80)->lineHeight() / 2.0f, 0.01f);
}

TEST_F(TextTest, PreferredHeightWrapsAtTheRectangleWidth) {
    Text* text = makeText("aaa aaa aaa aaa aaa", {60, 20});
    text->setFontSize(20);
    int lh = TextGenerator::defaultFont()->sized(20)->lineHeight();
    // More than 2.5 line heights means at least three lines. The rectangle's height of 20 does not
    // limit the answer, but its width of 60 decides the wrapping.
    EXPECT_GT(text->preferredHeight(), 2.5f * lh);
    EXPECT_GT(text->preferredWidth(), 60);  // unwrapped
    text->setHorizontalOverflow(HorizontalWrapMode::Overflow);
    EXPECT_FLOAT_EQ(text->preferredHeight(), static_cast<float>(lh));
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty vector
    // and no error, so the caller checks that the file exists first.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(TextTest, FontsComeFromPackages) {
    std::string bold = std::filesystem::path(Font::defaultFontPath()).replace_filename("DejaVuSans-Bold.ttf");
    ASSERT_TRUE(std::filesystem::exists(bold));
    testutil::TempDir dir;
    PackageWriter writer;
    writer.add("Heading", EntryKind::Font, fileBytes(bold));
    // The writer takes these bytes as they come; the error appears when the entry is loaded as a
    // font.
    writer.add("NotAFont", EntryKind::Font, std::string_view("just some bytes"));
    std::string path = (dir.path() / "fonts.u").string();
    writer.writeFile(path);
    PackageLoad package = AssetPackage::loadFromFile(path);
    ASSERT_TRUE(package) << package.error;
    FontPtr font = package->loadFont("Heading");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->familyName(), "DejaVu Sans");
    // An asset like the package's textures: named after its entry, its handle absent once let go.
    EXPECT_EQ(font->name(), "Heading");
    EXPECT_STREQ(font->typeName(), "Font");
    EXPECT_EQ(font->sized(30)->name(), "Heading");
    EXPECT_EQ(font->sharedAs<Font>(), font);
    {
        // Loading an entry twice gives two separate fonts. The handle does not keep its font
        // alive, so it turns false when other, the sole owner, is reset.
        FontPtr other = package->loadFont("Heading");
        Ref<Font> handle(other.get());
        EXPECT_NE(other->instanceId(), font->instanceId());
        other.reset();
        EXPECT_FALSE(handle) << "the last owner let go";
    }
    // An absent entry gives null, while an entry that does not parse throws, so callers have two
    // failures to handle.
    EXPECT_EQ(package->loadFont("Missing"), nullptr);
    EXPECT_THROW(package->loadFont("NotAFont"), FontError);
    package->unload();

    // The package is unloaded by now, so the heading also shows that a loaded font outlives its
    // package.
    Text* plain = makeText("Wide", {200, 50});
    Text* heading = makeText("Wide", {200, 50}, {0, 1, 0, 1});
    heading->setFont(font);
    // Moved down by 25, the heading's box fills the lower half of the frame, y 50 to 100, where
    // the green pixels are counted. The red text reaches into that half too, but has no green in
    // it.
    heading->rectTransform()->setAnchoredPosition({0, -25});
    engine.step();
    EXPECT_GT(heading->preferredWidth(), plain->preferredWidth());
    int green = 0;
    for (int y = 50; y < 100; ++y)
        for (int x = 0; x < 200; ++x) green += pixel(x, y).g > 200;
    EXPECT_GT(green, 100);
}

}  // namespace
}  // namespace engine::ui::test
