#include "engine/gfx/RenderTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GlTestDraw.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/gl/GlContext.h"

namespace {

using namespace engine;

constexpr Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};

class RenderTextureTest : public ::testing::Test {
protected:
    RenderTextureTest() : device(engine::gl::createHeadlessContext(), 4, 4) {}

    std::vector<Color32> read(RenderTexture& rt) {
        Texture out(rt.width(), rt.height());
        device.readPixels(rt, out);
        return out.pixels();
    }
    std::vector<Color32> readFrame() {
        Texture out(device.frameWidth(), device.frameHeight());
        device.setFrameTarget();
        device.readPixels(out);
        return out.pixels();
    }

    GraphicsDevice device;
    gltest::QuadDrawer quad;
};

TEST_F(RenderTextureTest, DescriptorsOutOfTheirDomainAreRefused) {
    struct Case {
        RenderTextureDescriptor d;
        const char* message;
    };
    const Case cases[] = {
        {{0, 4}, "size 0x4"},
        {{4, 4, RenderTextureFormat::ARGB32, 8}, "depth of 8 bits"},
        {{4, 4, RenderTextureFormat::ARGB32, 24, 3}, "sample count 3"},
        {{4, 4, RenderTextureFormat::ARGB32, 0, 1, FilterMode::Point, true},
         "depth texture needs depth bits"},
        {{4, 4, static_cast<RenderTextureFormat>(7)}, "colour format 7"},
    };
    for (const Case& c : cases) {
        try {
            RenderTexture rt(c.d);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Drawn into the bottom half red and the top half green (GL's y up), a render texture reads back
// with row 0 on top, and samples upright when drawn onto the frame.
TEST_F(RenderTextureTest, ReadsBackAndSamplesUpright) {
    RenderTexture rt(2, 2);
    EXPECT_FALSE(rt.isCreated()) << "GPU memory is made at first use";
    device.setRenderTarget(&rt);
    EXPECT_TRUE(rt.isCreated());
    EXPECT_EQ(device.renderTarget(), &rt);
    device.clear(true, false, {0, 1, 0, 1});
    device.setViewport({0, 0, 2, 1});
    device.clear(true, false, {1, 0, 0, 1});
    EXPECT_EQ(read(rt), (std::vector<Color32>{green, green, red, red}));

    device.setFrameTarget();
    EXPECT_EQ(device.renderTarget(), nullptr);
    rt.setFilterMode(FilterMode::Point);
    device.setRenderState(RenderState::opaqueCopy());
    TextureBase& sampled = rt;  // as a material holds it
    EXPECT_EQ(sampled.kind(), TextureBase::Kind::Render);
    device.bindTexture(0, sampled);
    quad.textured(device);
    std::vector<Color32> frame = readFrame();
    EXPECT_EQ(frame[0], green);
    EXPECT_EQ(frame[15], red);

    rt.release();
    EXPECT_FALSE(rt.isCreated());
}

// A far red quad drawn after a near blue one: the depth test keeps blue wherever there is depth.
TEST_F(RenderTextureTest, DepthBitsGiveADepthTest) {
    struct Case {
        int depthBits;
        int samples;
        Color32 expected;
    };
    const Case cases[] = {{0, 1, red},   {16, 1, blue}, {24, 1, blue},
                          {32, 1, blue}, {24, 4, blue}, {0, 4, red}};
    RenderState less;
    less.depthTest = CompareFunction::Less;
    less.cull = CullMode::Off;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depthBits << " bits, " << c.samples << " samples");
        RenderTexture rt({2, 2, RenderTextureFormat::ARGB32, c.depthBits, c.samples});
        device.setRenderTarget(&rt);
        device.clear(true, true, {0, 0, 0, 1});
        device.setRenderState(less);
        quad.solid(device, {0, 0, 1, 1}, -0.5f);
        quad.solid(device, {1, 0, 0, 1}, 0.5f);
        EXPECT_EQ(read(rt), std::vector<Color32>(4, c.expected));
    }
}

// A triangle's slanted edge covers pixels partly: with samples, those pixels blend; without, each
// pixel is all or nothing. Read back and sampled, the samples are resolved first.
TEST_F(RenderTextureTest, MultisampledTargetsResolveWhenReadOrSampled) {
    for (int samples : {1, 4}) {
        SCOPED_TRACE(samples);
        RenderTexture rt({8, 8, RenderTextureFormat::ARGB32, 24, samples});
        device.setRenderTarget(&rt);
        device.clear(true, true, {0, 0, 0, 1});
        device.setRenderState(RenderState::opaqueCopy());
        quad.triangle(device, {1, 1, 1, 1});
        auto partial = [](const std::vector<Color32>& pixels) {
            int n = 0;
            for (Color32 p : pixels) n += p.r > 10 && p.r < 245;
            return n;
        };
        uint64_t resolves = device.counters().resolves;
        std::vector<Color32> pixels = read(rt);
        EXPECT_EQ(partial(pixels) > 0, samples > 1);
        EXPECT_EQ(device.counters().resolves - resolves, samples > 1 ? 1u : 0u);

        // Sampled onto the 4 x 4 frame point by point, after a fresh drawing: frame pixel (x, y)
        // samples at GL texel (2x + 1, 2(3 - y) + 1), which is (2x + 1, 2y) counted from the top.
        device.setRenderTarget(&rt);
        device.clear(true, true, {0, 0, 0, 1});
        quad.triangle(device, {1, 1, 1, 1});
        device.setFrameTarget();
        device.clear(true, true, {0, 1, 0, 1});
        rt.setFilterMode(FilterMode::Point);
        device.bindTexture(0, rt);
        quad.textured(device);
        std::vector<Color32> frame = readFrame();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(frame[y * 4 + x], pixels[(2 * y) * 8 + 2 * x + 1]) << x << "," << y;
    }
}

// Depth drawn at NDC z = 0 is 0.5 in the depth texture; sampled, it reads (0.5, 0, 0, 1).
TEST_F(RenderTextureTest, DepthTexturesAreSampleable) {
    RenderTexture rt({4, 4, RenderTextureFormat::ARGB32, 24, 1, FilterMode::Point, true});
    device.setRenderTarget(&rt);
    device.clear(true, true, {0, 0, 0, 1});
    RenderState writeDepth = RenderState::opaqueCopy();
    writeDepth.depthWrite = true;
    device.setRenderState(writeDepth);
    quad.solid(device, {1, 1, 1, 1}, 0.0f);

    device.setFrameTarget();
    device.bindDepthTexture(0, rt);
    quad.textured(device);
    for (Color32 p : readFrame()) EXPECT_NEAR(p.r, 128, 1);

    RenderTexture colourOnly(4, 4, 24);
    EXPECT_THROW(device.bindDepthTexture(0, colourOnly), std::logic_error);
}

// Eight additive quarters make 2.0: a half-float target keeps it, an 8-bit one stops at 1. Drawn
// back at a quarter of its value, the difference shows.
TEST_F(RenderTextureTest, HalfFloatTargetsHoldValuesAboveOne) {
    struct Case {
        RenderTextureFormat format;
        uint8_t expected;
    };
    RenderState add = RenderState::opaqueCopy();
    add.blend = true;
    add.srcBlend = add.dstBlend = add.srcBlendAlpha = add.dstBlendAlpha = BlendFactor::One;
    RenderState scaleQuarter = RenderState::opaqueCopy();
    scaleQuarter.blend = true;
    scaleQuarter.srcBlend = BlendFactor::DstColor;  // source = 0.25: result = 0.25 * destination
    scaleQuarter.dstBlend = BlendFactor::Zero;
    for (Case c : {Case{RenderTextureFormat::ARGBHalf, 128}, Case{RenderTextureFormat::ARGB32, 64}}) {
        SCOPED_TRACE(static_cast<int>(c.format));
        RenderTexture rt({2, 2, c.format});
        device.setRenderTarget(&rt);
        device.clear(true, false, {0, 0, 0, 0});
        device.setRenderState(add);
        for (int i = 0; i < 8; ++i) quad.solid(device, {0.25f, 0.25f, 0.25f, 0.25f});
        device.setRenderState(scaleQuarter);
        quad.solid(device, {0.25f, 0.25f, 0.25f, 0.25f});
        for (Color32 p : read(rt)) EXPECT_NEAR(p.r, c.expected, 1);
    }
}

// Copies scale to the destination; point copies keep hard edges, bilinear ones blend.
TEST_F(RenderTextureTest, CopiesBetweenTargetsScaleWithTheFilter) {
    RenderTexture small(2, 1);
    device.setRenderTarget(&small);
    device.clear(true, false, {0, 0, 0, 1});
    device.setViewport({1, 0, 1, 1});
    device.clear(true, false, {1, 1, 1, 1});
    struct Case {
        FilterMode filter;
        std::vector<uint8_t> reds;
    };
    const Case cases[] = {{FilterMode::Point, {0, 0, 0, 0, 255, 255, 255, 255}},
                          {FilterMode::Bilinear, {0, 0, 32, 96, 159, 223, 255, 255}}};
    for (const Case& c : cases) {
        RenderTexture wide(8, 1);
        device.copy(&small, &wide, c.filter);
        EXPECT_EQ(device.renderTarget(), &small) << "the bound target stays bound";
        std::vector<Color32> pixels = read(wide);
        for (size_t i = 0; i < pixels.size(); ++i) EXPECT_NEAR(pixels[i].r, c.reds[i], 2) << i;
    }

    RenderTexture samples({4, 4, RenderTextureFormat::ARGB32, 0, 4});
    device.setRenderTarget(&samples);
    device.clear(true, false, {0, 0, 1, 1});
    device.copy(&samples, nullptr);
    EXPECT_EQ(readFrame(), std::vector<Color32>(16, blue)) << "multisampled sources copy resolved";
    device.copy(nullptr, &small, FilterMode::Point);
    EXPECT_EQ(read(small), std::vector<Color32>(2, blue));
}

TEST_F(RenderTextureTest, ThePoolReusesByDescriptorAndFreesWhatStaysUnused) {
    RenderTexturePool& pool = device.temporaries();
    RenderTextureDescriptor colour{8, 8}, withDepth{8, 8, RenderTextureFormat::ARGB32, 24};
    RenderTextureDescriptor msaa = withDepth;
    msaa.msaaSamples = 4;
    RenderTexturePtr a = pool.get(colour);
    device.setRenderTarget(a.get());  // GPU memory made
    device.setFrameTarget();
    Ref<RenderTexture> watchA(a.get());
    pool.release(a);
    for (const RenderTextureDescriptor& other : {withDepth, msaa}) {
        RenderTexturePtr b = pool.get(other);
        EXPECT_NE(b.get(), watchA.get()) << "another descriptor: another texture";
        EXPECT_EQ(b->descriptor(), other);
        pool.release(b);
    }
    RenderTexturePtr again = pool.get(colour);
    EXPECT_EQ(again.get(), watchA.get());
    pool.release(again);
    again.reset();
    a.reset();

    // Released at frame 0; unused through defaultExpiryFrames frames, it goes.
    for (int frame = 1; frame < RenderTexturePool::defaultExpiryFrames; ++frame) {
        device.endFrame();
        EXPECT_TRUE(watchA) << "frame " << frame;
    }
    device.endFrame();
    EXPECT_FALSE(watchA);
    EXPECT_EQ(pool.freeCount(), 0u);

    // Taken again within the frames, a temporary starts counting afresh when it is released.
    RenderTexturePtr kept = pool.get(colour);
    Ref<RenderTexture> watchKept(kept.get());
    pool.release(kept);
    device.endFrame();
    pool.release(pool.get(colour));
    kept.reset();
    for (int frame = 1; frame < RenderTexturePool::defaultExpiryFrames; ++frame) device.endFrame();
    EXPECT_TRUE(watchKept);
    device.endFrame();
    EXPECT_FALSE(watchKept);
}

}  // namespace
