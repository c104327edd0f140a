/*
 * Draws the same scenes with the GPU painter and the CPU painter and compares the results pixel by
 * pixel, the CPU picture being the reference. A scene is a generic callable; the fixture runs it
 * into a device frame that is read back, or into a plain texture filled with the same background,
 * and worstChannel() reduces the pair to one number. Further tests count the device's state
 * changes, add glyphs in a later frame and swap the UI shader between frames. The atlas test at
 * the end needs no device and checks where glyph coverage is stored.
 */
#include "engine/gfx/GpuPainter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GlyphAtlas.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/ShaderLibrary.h"
#include "engine/gfx/gl/GlContext.h"
#include "tests/support/Painter.h"

using namespace engine;

namespace {

// The device frame, the GPU painter and both output textures share this size, so pixels can be
// compared one to one.
constexpr int W = 96, H = 64;

// A 4x4 image of four coloured quarters, for sampling.
std::shared_ptr<Texture> quarters(FilterMode filter) {
    auto t = std::make_shared<Texture>(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            t->setPixel(x, y,
                        x < 2 ? (y < 2 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255})
                              : (y < 2 ? Color32{0, 255, 0, 255} : Color32{255, 255, 255, 255}));
        }
    }
    // The filter is what callers vary: point keeps the quarters' edges hard when scaled up,
    // bilinear blends across them.
    t->setFilterMode(filter);
    return t;
}

// The same drawing through both painters, which share their drawing calls.
struct Case {
    const char* name;
    int tolerance;  // per channel: the GPU blends and filters in fixed point
    std::function<void(Painter&)> cpu;
    std::function<void(GpuPainter&)> gpu;
};

// The callable is generic, so each wrapper instantiates it for its own painter type, and each
// holds a copy. Whatever it captures by reference must outlive the case.
template <class Draw>
Case both(const char* name, int tolerance, Draw draw) {
    return {name, tolerance, [draw](Painter& p) { draw(p); }, [draw](GpuPainter& p) { draw(p); }};
}

// Members are built in the order they are declared and destroyed in reverse, so the engine is
// created after the device and goes before it.
class GpuPainterTest : public ::testing::Test {
protected:
    GpuPainterTest() : device(gl::createHeadlessContext(), W, H) {}

    Texture gpuFrame(const std::function<void(GpuPainter&)>& draw, Color background) {
        device.beginFrame();
        device.clear(true, true, background);
        {
            // The painter lives in a scope of its own, so that it is finished, destructor
            // included, before the frame is read back.
            GpuPainter painter(device, W, H);
            draw(painter);
        }
        Texture out(W, H);
        device.readFrame(out);
        return out;
    }

    static Texture cpuFrame(const std::function<void(Painter&)>& draw, Color background) {
        Texture out(W, H);
        // Filling stands in for the device's clear, so both pictures start from the same
        // background before anything is blended over it.
        out.fill(Color32::from(background));
        Painter painter(out);
        draw(painter);
        return out;
    }

    GraphicsDevice device;
    Engine engine{EngineOptions::manual()};  // the UI's shader library
};

// Returns the largest difference in one channel and the first pixel, row by row, that has it. For
// equal images x and y are not written, so callers set them beforehand. The second image must be
// at least as large as the first.
int worstChannel(const Texture& a, const Texture& b, int& x, int& y) {
    int worst = 0;
    for (int j = 0; j < a.height(); ++j) {
        for (int i = 0; i < a.width(); ++i) {
            Color32 p = a.getPixel(i, j), q = b.getPixel(i, j);
            // Channels widen to int before the subtraction, so 10 - 200 gives -190 and counts as
            // 190 and does not wrap.
            int d = std::max(
                {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
            if (d > worst) worst = d, x = i, y = j;
        }
    }
    return worst;
}

}  // namespace

TEST_F(GpuPainterTest, DrawsWhatTheCpuPainterDraws) {
    // Being static, the font can be used by the lambdas below without a capture.
    static FontPtr font = Font::loadDefault(14);
    auto bilinear = quarters(FilterMode::Bilinear);
    auto point = quarters(FilterMode::Point);
    // Columns 2 and 3 of rows 0 and 1 are the green quarter.
    Sprite corner(point, Rect(2, 0, 2, 2));
    const Case cases[] = {
        both("opaque and translucent rectangles", 1,
             [](auto& p) {
                 p.fillRect(Rect(4, 4, 30, 20), Color(1, 0, 0));
                 p.fillRect(Rect(20, 10, 30, 20), Color(0, 0, 1, 0.5f));
             }),
        both("a rotated rectangle", 1,
             [](auto& p) {
                 // The rectangle is centred on the origin, so the rotation, which applies first,
                 // turns it about its own middle. The translation then moves it to (48, 32), the
                 // centre of the frame.
                 p.fillRect(Rect(-10, -6, 20, 12), Affine2::translation(48, 32) * Affine2::rotation(30),
                            Color(0, 1, 0));
             }),
        both("an image scaled up, bilinear", 3,
             [&](auto& p) { p.drawImage(*bilinear, Rect(0, 0, 4, 4), Rect(10, 10, 40, 40)); }),
        both("an image scaled up, point, tinted", 1,
             [&](auto& p) {
                 p.drawImage(*point, Rect(0, 0, 4, 4), Rect(50, 8, 40, 40), Color(1, 1, 1, 0.5f));
             }),
        both("a sprite's sub-rectangle", 1, [&](auto& p) { p.drawSprite(corner, Rect(60, 30, 16, 16)); }),
        both("text at a fractional position", 1,
             [](auto& p) { p.drawText(*font, "Hello, GPU", Vec2(3.4f, 6.6f), Color(0.1f, 0.2f, 0.9f)); }),
        both("text in a box and a clip", 1,
             [](auto& p) {
                 p.setClip(Rect(0, 0, 70, 40));
                 // This box spans 8 to 48 across and 8 to 32 down, wholly inside the clip, so the
                 // box alone cuts the first text. The second has no box and is limited only by the
                 // clip.
                 p.drawText(*font, "clipped\nin two places", Rect(8, 8, 40, 24), Color(0, 0, 0));
                 p.drawText(*font, "and by the clip", Vec2(30, 30), Color(0.8f, 0, 0));
             }),
        both("clear inside the clip", 1,
             [](auto& p) {
                 p.setClip(Rect(10, 10, 20, 10));
                 p.clear(Color(0, 0, 0, 0.25f));
                 p.resetClip();
                 // The square lies outside the former clip, so a clip that stayed on in one
                 // painter alone would show as a difference.
                 p.fillRect(Rect(0, 0, 5, 5), Color(1, 1, 0));
             }),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Color background(0.9f, 0.9f, 0.85f, 1);
        Texture gpu = gpuFrame(c.gpu, background);
        Texture cpu = cpuFrame(c.cpu, background);
        int x = 0, y = 0;
        int worst = worstChannel(gpu, cpu, x, y);
        EXPECT_LE(worst, c.tolerance) << "at " << x << "," << y;
        // Pictures are written only for a failing case and only on request. The case name becomes
        // part of the file name, so it must not contain a slash.
        if (worst > c.tolerance && std::getenv("GPU_PAINTER_DUMP")) {
            ImageCodec::writePngFile(gpu, std::string("/tmp/gpu-") + c.name + ".png");
            ImageCodec::writePngFile(cpu, std::string("/tmp/cpu-") + c.name + ".png");
        }
    }
}

TEST_F(GpuPainterTest, GathersQuadsOfOneTextureIntoOneDraw) {
    static FontPtr font = Font::loadDefault(12);
    const uint64_t before = device.counters().stateChanges;
    gpuFrame(
        [](GpuPainter& p) {
            for (int i = 0; i < 50; ++i) p.fillRect(Rect(float(i), float(i), 3, 3), Color(1, 0, 0));
        },
        Color::black());
    // The cost of the 50-quad frame, set against that of a 5-quad frame below. If it is 6, the
    // counter must have risen by 12 after both frames.
    const uint64_t fills = device.counters().stateChanges - before;
    gpuFrame(
        [](GpuPainter& p) {
            for (int i = 0; i < 5; ++i) p.fillRect(Rect(float(i), float(i), 3, 3), Color(1, 0, 0));
        },
        Color::black());
    EXPECT_EQ(device.counters().stateChanges - before - fills, fills)
        << "state changes do not grow with quads";
}

// An atlas page is re-uploaded when later frames add glyphs, whichever texture unit is active.
TEST_F(GpuPainterTest, GlyphsAddedInALaterFrameReachTheGpu) {
    // One font serves both rounds, so the second text finds the "o" of the first already rendered
    // and adds letters such as "q" and "k".
    FontPtr font = Font::loadDefault(14);
    for (const char* text : {"Hello", "quick fox"}) {
        SCOPED_TRACE(text);
        // The parameter is generic, so this one lambda converts to the function type of either
        // painter.
        auto draw = [&](auto& p) { p.drawText(*font, text, Vec2(3, 6), Color(0, 0, 0)); };
        Texture gpu = gpuFrame(draw, Color::white());
        Texture cpu = cpuFrame(draw, Color::white());
        int x = 0, y = 0;
        EXPECT_LE(worstChannel(gpu, cpu, x, y), 1) << "at " << x << "," << y;
    }
}

// The UI takes a "UI/Default" that a package brings from the next frame on, and the built-in one
// again once it is gone.
TEST_F(GpuPainterTest, DrawsWithTheUiShaderALaterPackageBrings) {
    auto square = [](GpuPainter& p) { p.fillRect(Rect(0, 0, 8, 8), Color(1, 0, 0)); };
    EXPECT_EQ(gpuFrame(square, Color::black()).getPixel(2, 2), (Color32{255, 0, 0, 255}));
    // The replacement ignores the quad's colour and writes constant green, so a single pixel tells
    // which shader drew the red square.
    ASSERT_TRUE(engine.services().get<ShaderLibrary>().addSource(R"(shader "UI/Default"
pass
vertex
in vec3 a_position;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
void main() { gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_position, 1.0)); }
end
fragment
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }
end
)",
                                                                 "a game's package"));
    EXPECT_EQ(gpuFrame(square, Color::black()).getPixel(2, 2), (Color32{0, 255, 0, 255}));
    engine.services().get<ShaderLibrary>().remove("UI/Default");
    EXPECT_EQ(gpuFrame(square, Color::black()).getPixel(2, 2), (Color32{255, 0, 0, 255}));
}

TEST(GlyphAtlas, PacksGlyphsOnShelvesAndGivesHugeGlyphsAPageOfTheirOwn) {
    FontPtr font = Font::loadDefault(40);
    GlyphAtlas atlas;
    EXPECT_EQ(atlas.place(font->glyph(' ')), nullptr) << "a space has no pixels";
    const AtlasSlot* a = atlas.place(font->glyph('A'));
    const AtlasSlot* b = atlas.place(font->glyph('B'));
    ASSERT_TRUE(a && b);
    // The slot's address is compared after another glyph was placed, so slots must not move when
    // the atlas grows.
    EXPECT_EQ(atlas.place(font->glyph('A')), a) << "a glyph is packed once";
    EXPECT_EQ(a->page, b->page);
    EXPECT_GE(b->x, a->x + font->glyph('A').width) << "side by side on a shelf";
    const Texture& page = *atlas.page(a->page);
    const Glyph& g = font->glyph('A');
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            // The page keeps coverage in its alpha channel. The glyph's own bytes run row by row
            // with no padding, hence y * width + x.
            ASSERT_EQ(page.getPixel(a->x + x, a->y + y).a, g.coverage[static_cast<size_t>(y) * g.width + x]);
        }
    }

    // Latin Extended-A and Cyrillic: more glyphs than a page holds at this size.
    for (char32_t c = 0x100; c < 0x180; ++c) atlas.place(font->glyph(c));
    // With the 128 code points of the loop before, these 256 make 384 requests to the atlas.
    for (char32_t c = 0x400; c < 0x500; ++c) atlas.place(font->glyph(c));
    EXPECT_GT(atlas.pageCount(), 1u);

    FontPtr huge = Font::loadDefault(900);
    const AtlasSlot* big = atlas.place(huge->glyph('W'));
    ASSERT_TRUE(big);
    // A page exactly as wide as the glyph shows that it was made for this glyph and leaves no room
    // beside it.
    EXPECT_EQ(atlas.page(big->page)->width(), huge->glyph('W').width);
}
