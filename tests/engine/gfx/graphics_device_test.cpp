/*
 * Runs the graphics device on a headless context and judges it by the pixels it reads back and by
 * its upload and state-change counters. A typical test makes a device a few pixels in size, sets a
 * render state, binds a texture, draws one quad and compares the result with colours worked out by
 * hand. Bindings and states persist between calls, and several tests depend on that: they change
 * one thing and check that the rest stayed in place. The last test repeats a whole frame and
 * counts heap allocations.
 */
#include "engine/gfx/GraphicsDevice.h"

#include "bench/support/HeapCount.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GlTestDraw.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/gl/GlContext.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::FilterMode;
using engine::GraphicsDevice;
using engine::RenderState;
using engine::Texture;
using engine::WrapMode;

// Channels are either empty or full, so these colours come back from the GPU without rounding.
constexpr Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
constexpr Color32 clearBlack{0, 0, 0, 255};

class DeviceTest : public ::testing::Test {
protected:
    std::unique_ptr<GraphicsDevice> makeDevice(int w, int h) {
        return std::make_unique<GraphicsDevice>(engine::gl::createHeadlessContext(), w, h);
    }
    // The size is asked of the device at each call, so the result fits the current target, also
    // after the frame was resized.
    std::vector<Color32> read(GraphicsDevice& device) {
        Texture out(device.targetWidth(), device.targetHeight());
        device.readPixels(out);
        return out.pixels();
    }
};

TEST_F(DeviceTest, IsCurrentForItsLifeAndReadsTheFrameTopRowFirst) {
    EXPECT_EQ(GraphicsDevice::current(), nullptr);
    {
        auto device = makeDevice(2, 4);
        EXPECT_EQ(GraphicsDevice::current(), device.get());
        EXPECT_FALSE(device->rendererName().empty());
        device->beginFrame();
        device->clear(true, true, {0, 0, 0, 1});
        // A plain GL clear ignores the viewport. Here the device confines it, so only one row
        // turns red, and that row comes last in the read-back because rows are returned from the
        // top.
        device->setViewport({0, 0, 2, 1});  // GL's origin: the bottom row
        device->clear(true, false, {1, 0, 0, 1});
        device->setViewport({0, 0, 2, 4});
        EXPECT_EQ(read(*device), (std::vector<Color32>{clearBlack, clearBlack, clearBlack, clearBlack,
                                                       clearBlack, clearBlack, red, red}));
        device->endFrame();
        EXPECT_EQ(device->frameCount(), 1u);

        device->setFrameSize(3, 1);
        EXPECT_EQ(device->targetWidth(), 3);
        // No viewport is set after the resize, so three blue pixels show that it followed the new
        // frame size.
        device->clear(true, true, {0, 0, 1, 1});
        EXPECT_EQ(read(*device), (std::vector<Color32>{blue, blue, blue}));
        Texture wrongSize(2, 2);
        EXPECT_THROW(device->readPixels(wrongSize), std::invalid_argument);
    }
    EXPECT_EQ(GraphicsDevice::current(), nullptr);
}

// v = 0 is the bottom of the image on the GPU, so a quad with uv (0, 0) at its bottom-left shows
// the texture upright, and read-back gives the texture's own rows again.
TEST_F(DeviceTest, TexturesUploadUprightAndReuploadOnlyWhenTheyChange) {
    auto device = makeDevice(2, 2);
    gltest::QuadDrawer quad;
    // The texture and the target are both 2 by 2, so each texel lands on one pixel and the two
    // lists can be compared directly.
    auto texture = std::make_shared<Texture>(2, 2, std::vector<Color32>{red, green, blue, white});
    texture->setFilterMode(FilterMode::Point);
    device->setRenderState(RenderState::opaqueCopy());
    device->bindTexture(0, *texture);
    quad.textured(*device);
    EXPECT_EQ(read(*device), texture->pixels());
    EXPECT_EQ(device->counters().textureUploads, 1u);

    device->bindTexture(0, *texture);
    quad.textured(*device);
    EXPECT_EQ(device->counters().textureUploads, 1u) << "unchanged pixels stay on the GPU";

    texture->setPixel(1, 1, red);
    device->bindTexture(0, *texture);
    quad.textured(*device);
    EXPECT_EQ(read(*device), (std::vector<Color32>{red, green, blue, red}));
    EXPECT_EQ(device->counters().textureUploads, 2u);

    Texture copy(*texture);  // a copy makes its own GPU texture
    copy.fill(green);
    // Binding through the base class must still notice that the pixels changed and upload them.
    engine::TextureBase& sampled = copy;  // as a material holds it
    device->bindTexture(0, sampled);
    quad.textured(*device);
    EXPECT_EQ(read(*device), std::vector<Color32>(4, green));
    // The original must show its own pixels again; had the two shared a GPU texture, it would now
    // be green.
    device->bindTexture(0, *texture);
    quad.textured(*device);
    EXPECT_EQ(read(*device), (std::vector<Color32>{red, green, blue, red}));
}

TEST_F(DeviceTest, FilterAndWrapModesSampleAsSet) {
    struct Case {
        FilterMode filter;
        WrapMode wrap;
        float uvScale;
        std::vector<uint8_t> reds;  // of the 8 x 1 target
    };
    // The eight pixel centres lie at (i + 0.5) / 8. For bilinear filtering, pixel 3 is at 0.4375,
    // which is 0.375 of the way from the black texel's centre at 0.25 to the red one's at 0.75, so
    // 0.375 * 255 gives 96. Pixels 0 and 1 lie before the first centre and clamp to black. With
    // the uv doubled, Repeat shows the pair twice, while Clamp holds the last texel.
    const Case cases[] = {
        {FilterMode::Point, WrapMode::Clamp, 1, {0, 0, 0, 0, 255, 255, 255, 255}},
        {FilterMode::Bilinear, WrapMode::Clamp, 1, {0, 0, 32, 96, 159, 223, 255, 255}},
        {FilterMode::Point, WrapMode::Repeat, 2, {0, 0, 255, 255, 0, 0, 255, 255}},
        {FilterMode::Point, WrapMode::Clamp, 2, {0, 0, 255, 255, 255, 255, 255, 255}},
    };
    auto device = makeDevice(8, 1);
    gltest::QuadDrawer quad;
    Texture texture(2, 1, {{0, 0, 0, 255}, {255, 0, 0, 255}});
    device->setRenderState(RenderState::opaqueCopy());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.filter) << " " << int(c.wrap) << " x" << c.uvScale);
        texture.setFilterMode(c.filter);
        texture.setWrapMode(c.wrap);
        device->bindTexture(0, texture);
        quad.textured(*device, c.uvScale);
        std::vector<uint8_t> reds;
        for (Color32 p : read(*device)) reds.push_back(p.r);
        // The tolerance of 2 leaves room for the limited precision of the GPU's filter weights.
        for (size_t i = 0; i < reds.size(); ++i) EXPECT_NEAR(reds[i], c.reds[i], 2) << "pixel " << i;
    }
    EXPECT_EQ(device->counters().textureUploads, 1u) << "changing modes does not upload pixels again";
}

// A 4 x 4 checkerboard drawn into one pixel: point sampling picks one texel of the image itself,
// but with mipmaps it picks the 1 x 1 level, where the board averages to grey.
TEST_F(DeviceTest, MipmapsAreBuiltAtUploadAndSampledWhenMinified) {
    auto device = makeDevice(1, 1);
    gltest::QuadDrawer quad;
    Texture board(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) board.setPixel(x, y, (x + y) % 2 ? white : clearBlack);
    board.setFilterMode(FilterMode::Point);
    device->setRenderState(RenderState::opaqueCopy());
    device->bindTexture(0, board);
    quad.textured(*device);
    uint8_t single = read(*device)[0].r;
    // The only sample falls on the corner where the four middle texels meet, so which one is
    // picked is left to rounding. Either colour will do, but not a mixture.
    EXPECT_TRUE(single == 0 || single == 255) << int(single);

    // The image is already on the GPU without its smaller levels, so the next bind has to supply
    // them although no pixel changed.
    board.setMipmaps(true);
    for (FilterMode filter : {FilterMode::Point, FilterMode::Trilinear}) {
        board.setFilterMode(filter);
        device->bindTexture(0, board);
        quad.textured(*device);
        // Half of the texels are white, so the mean is 127.5.
        EXPECT_NEAR(read(*device)[0].r, 128, 2) << int(filter);
    }
}

TEST_F(DeviceTest, RenderStatesBlendTestDepthAndMaskColour) {
    auto device = makeDevice(1, 1);
    gltest::QuadDrawer quad;
    struct Case {
        const char* what;
        RenderState state;
        float depth;  // of the second quad, drawn over a first at depth 0 in red
        Color32 expected;
    };
    RenderState blended = RenderState::alphaBlended();
    RenderState lessDepth;
    // The first quad leaves depth 0 behind, so -0.5 passes this test and 0.5 fails. The state does
    // not blend, so the passing quad also writes its alpha of 0.5, which reads back as 128.
    lessDepth.depthTest = engine::CompareFunction::Less;
    lessDepth.cull = engine::CullMode::Off;
    RenderState greenOnly = RenderState::opaqueCopy();
    // The second quad has no green and neither has the red beneath it, so the pixel must not
    // change at all. A write to red, blue or alpha would show.
    greenOnly.colorMask = engine::ColorWriteG;
    RenderState culled;
    culled.cull = engine::CullMode::Front;  // the quad faces the camera: front faces go
    // In the blended case the alpha stays at 255. Weighting the source alpha by itself would give
    // 0.5 * 0.5 + 0.5 = 0.75, or 191, so it has to be added in full: 0.5 + 0.5 = 1.
    const Case cases[] = {
        {"half blue over red", blended, 0, {128, 0, 127, 255}},
        {"nearer passes", lessDepth, -0.5f, {0, 0, 255, 128}},
        {"farther fails", lessDepth, 0.5f, red},
        {"green channel only", greenOnly, 0, {255, 0, 0, 255}},
        {"front faces culled", culled, 0, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device->clear(true, true, {0, 0, 0, 1});
        RenderState first = RenderState::opaqueCopy();
        // In GL, turning the depth test off also stops depth writes. A test that always passes
        // lets this quad record its depth whatever was there.
        first.depthTest = engine::CompareFunction::Always;
        first.depthWrite = true;
        device->setRenderState(first);
        quad.solid(*device, {1, 0, 0, 1}, 0);
        device->setRenderState(c.state);
        quad.solid(*device, {0, 0, 1, 0.5f}, c.depth);
        Color32 p = read(*device)[0];
        // The halves fall between two byte values, 127.5, so either rounding is accepted.
        EXPECT_NEAR(p.r, c.expected.r, 1);
        EXPECT_NEAR(p.g, c.expected.g, 1);
        EXPECT_NEAR(p.b, c.expected.b, 1);
        EXPECT_NEAR(p.a, c.expected.a, 1);
    }
}

// Uploads and render-texture creation borrow a unit; what a draw bound there stays bound.
TEST_F(DeviceTest, UploadsAndNewTargetsLeaveEveryUnitAsBound) {
    auto device = makeDevice(1, 1);
    gltest::QuadDrawer quad;
    // Each texture has its own colour, so a unit that lost its binding shows up as a wrong colour.
    Texture onLastUnit(1, 1, {blue}), fresh(1, 1, {red});
    engine::RenderTexture target(1, 1);
    // Units count from 0, so the highest valid index is one below the maximum.
    const int last = GraphicsDevice::maxTextureUnits - 1;
    device->setRenderState(RenderState::opaqueCopy());
    device->bindTexture(last, onLastUnit);
    device->bindTexture(0, fresh);   // uploads
    device->bindTexture(1, target);  // made on the GPU
    // The binding on the last unit was made before the upload and the creation of the target, and
    // is not renewed here.
    quad.textured(*device, 1, last);
    EXPECT_EQ(read(*device)[0], blue);
    quad.textured(*device, 1, 0);
    EXPECT_EQ(read(*device)[0], red);
}

// A mode change of a texture that stays bound on its unit reaches that texture, whichever unit
// GL's texture calls were acting on last; the last unit is also the one uploads borrow.
TEST_F(DeviceTest, ModeChangesReachTheTextureOnItsUnit) {
    auto device = makeDevice(8, 1);
    gltest::QuadDrawer quad;
    Texture image(2, 1, {{0, 0, 0, 255}, {255, 0, 0, 255}});
    engine::RenderTexture target(2, 1);
    device->setRenderTarget(&target);
    device->clear(true, false, {0, 0, 0, 1});
    // Clearing black and then red in the right half gives the render texture the same two texels
    // as the image, so both kinds share one expected value.
    device->setViewport({1, 0, 1, 1});
    device->clear(true, false, {1, 0, 0, 1});
    // The target has to be released before it is sampled, since GL leaves reading from a texture
    // that is being drawn into undefined.
    device->setFrameTarget();
    device->setRenderState(RenderState::opaqueCopy());
    engine::TextureBase* kinds[] = {&image, &target};
    for (int unit : {0, GraphicsDevice::maxTextureUnits - 1}) {
        for (engine::TextureBase* texture : kinds) {
            SCOPED_TRACE(testing::Message()
                         << (texture == &image ? "image" : "render texture") << " on unit " << unit);
            // Going back to Point makes the later switch to Bilinear a real change in each pass,
            // for the previous pass left the texture bilinear.
            texture->setFilterMode(FilterMode::Point);
            device->bindTexture(unit, *texture);
            Texture other(1, 1, {green});
            device->bindTexture(1, other);  // a new texture: unit 1 is now the one GL acts on
            texture->setFilterMode(FilterMode::Bilinear);
            device->bindTexture(unit, *texture);
            quad.textured(*device, 1, unit);
            // Pixel 3 is 0.375 of the way from black to red. Had the mode change gone to another
            // texture, point sampling would give 0 here.
            EXPECT_NEAR(read(*device)[3].r, 96, 2) << "blended between the texels";
        }
    }
}

TEST_F(DeviceTest, StateSettersSkipWhatIsAlreadySet) {
    auto device = makeDevice(1, 1);
    RenderState s = RenderState::alphaBlended();
    device->setRenderState(s);
    // Taken after the first call, so whatever that call had to set is not counted.
    uint64_t changes = device->counters().stateChanges;
    device->setRenderState(s);
    EXPECT_EQ(device->counters().stateChanges, changes);
    // One field differs, so exactly one more change is expected, not a repeat of the whole state.
    s.cull = engine::CullMode::Back;
    device->setRenderState(s);
    EXPECT_EQ(device->counters().stateChanges, changes + 1);
    // The maximum is one past the last unit, the smallest index to be refused.
    EXPECT_THROW(device->bindTextureName(GraphicsDevice::maxTextureUnits, 0), std::out_of_range);
}

// Textures outlive devices: a new device makes its own GPU copy, the old one's names are not reused.
TEST_F(DeviceTest, TexturesOutliveTheirDevice) {
    // Declared outside the inner scope so that it survives the first device. Its pixels do not
    // change in between, so the second device cannot rely on a change of content to know that it
    // needs an upload.
    Texture texture(1, 1, {green});
    {
        auto device = makeDevice(1, 1);
        device->bindTexture(0, texture);
    }
    auto device = makeDevice(1, 1);
    gltest::QuadDrawer quad;
    device->setRenderState(RenderState::opaqueCopy());
    device->bindTexture(0, texture);
    quad.textured(*device);
    EXPECT_EQ(read(*device)[0], green);
}

}  // namespace

namespace {

// Once textures, meshes and temporaries exist, frames of draws, state changes, bindings, pool
// traffic, a texture changed every frame and a read-back make no heap allocation of ours.
TEST_F(DeviceTest, SteadyFramesDoNotAllocate) {
    auto device = makeDevice(16, 16);
    gltest::QuadDrawer quad;
    Texture texture(4, 4);
    texture.fill(green);
    engine::RenderTextureDescriptor scratch{16, 16, engine::RenderTextureFormat::ARGB32, 24, 4};
    RenderState blended = RenderState::alphaBlended();
    RenderState opaque;
    // Both textures are made outside the frame, so the fill and the read-back write into storage
    // that already exists.
    Texture painted(16, 16), shot(16, 16);
    uint8_t shade = 0;
    auto frame = [&] {
        device->beginFrame();
        // The shade is raised before use, so it differs from the previous frame's and the fill is
        // a real change. It wraps after 255.
        painted.fill({++shade, 0, 0, 255});  // changes every frame: uploaded every frame
        device->bindTexture(1, painted);
        engine::RenderTexturePtr target = device->temporaries().get(scratch);
        device->setRenderTarget(target.get());
        device->clear(true, true, {0, 0, 0, 1});
        for (int i = 0; i < 10; ++i) {
            // Alternating the two states gives each draw a real state change, so the path that
            // skips equal states is not the only one measured.
            device->setRenderState(i % 2 ? blended : opaque);
            device->bindTexture(0, texture);
            quad.textured(*device);
        }
        // Drawing moves back to the frame first, because the next quad samples the texture that
        // was the target until now.
        device->setFrameTarget();
        device->bindTexture(0, *target);
        quad.textured(*device);
        device->copy(target.get(), nullptr);
        // Handing the target back within the frame lets the next frame take the same one from the
        // pool. Without this, each frame would need a new one.
        device->temporaries().release(target);
        device->readPixels(shot);
        device->endFrame();
    };
    // The warm-up frames create the shaders, GPU textures, pooled target and buffers that are made
    // on first use, so only repeated work is counted afterwards.
    for (int i = 0; i < 3; ++i) frame();
    heapcount::Counts before = heapcount::thisThread();
    for (int i = 0; i < 5; ++i) frame();
    // The count covers this thread alone, so work that a driver does on threads of its own is left
    // out.
    EXPECT_EQ((heapcount::thisThread() - before).news, 0u);
}

}  // namespace
