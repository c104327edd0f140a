// A decoded picture's pixels leave main memory once uploaded; whoever reads or writes them later
// gets them back from the GPU, exactly.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GlTestDraw.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/gl/GlContext.h"

namespace {

using engine::Color32;
using engine::GraphicsDevice;
using engine::RenderState;
using engine::Texture;

// Every channel value over the picture, straight alpha included (colour under alpha 0 must survive).
std::vector<Color32> pattern(int w, int h) {
    std::vector<Color32> pixels;
    pixels.reserve(static_cast<size_t>(w) * h);
    for (int i = 0; i < w * h; ++i) {
        // The casts wrap at 256, which spreads the values: for i = 9 blue is 279 - 256 = 23. Every
        // fifth pixel gets alpha 0 but keeps its colour, such as (35, 250, 155, 0) for i = 5, so a
        // path that multiplies by alpha would be caught.
        pixels.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i),
                          static_cast<uint8_t>(i * 31), static_cast<uint8_t>(i % 5 == 0 ? 0 : i * 13)});
    }
    return pixels;
}

// Holds one device and the expected picture. The frame is made the same size as the picture, so a
// full-frame draw maps one texel to one pixel and can be compared exactly.
class TextureMemoryTest : public ::testing::Test {
protected:
    TextureMemoryTest() {
        device = std::make_unique<GraphicsDevice>(engine::gl::createHeadlessContext(), 8, 4);
    }
    // As a package or a download gives it.
    engine::TexturePtr decoded() {
        // Goes through PNG because only a decoded texture gives up its pixels at upload; one built
        // directly from a vector keeps them.
        Texture source(w, h, expected);
        return engine::ImageCodec::decode(engine::ImageCodec::encodePng(source), "decoded");
    }
    std::vector<Color32> frame() {
        Texture out(device->frameWidth(), device->frameHeight());
        device->readFrame(out);
        return out.pixels();
    }

    static constexpr int w = 8, h = 4;
    // 8 * 4 pixels of four bytes each, 128 bytes in all.
    static constexpr size_t pictureBytes = size_t{w} * h * sizeof(Color32);
    std::vector<Color32> expected = pattern(w, h);
    std::unique_ptr<GraphicsDevice> device;
};

TEST_F(TextureMemoryTest, DecodedPixelsLeaveMainMemoryAtUploadAndReadBackExactly) {
    engine::TexturePtr texture = decoded();
    EXPECT_FALSE(texture->keepsPixels());
    EXPECT_EQ(texture->cpuBytes(), pictureBytes);
    // Binding is what uploads the texture, and the copy in main memory is dropped at that moment.
    device->bindTexture(0, *texture);
    EXPECT_EQ(texture->cpuBytes(), 0u);
    EXPECT_EQ(device->gpuOnlyTextureCount(), 1u);

    // The first read fetches the whole picture from the GPU. Pixel (3, 1) is element 1 * 8 + 3 =
    // 11.
    EXPECT_EQ(texture->getPixel(3, 1), expected[1 * w + 3]);
    EXPECT_EQ(texture->pixels(), expected);
    EXPECT_EQ(device->gpuOnlyTextureCount(), 0u);
    EXPECT_TRUE(texture->keepsPixels()) << "read once, kept from then on";
    // Taken after the read back, so a bind that uploaded the unchanged pixels again would show as
    // a difference.
    uint64_t uploads = device->counters().textureUploads;
    device->bindTexture(0, *texture);
    EXPECT_EQ(device->counters().textureUploads, uploads) << "reading back changes nothing";
    EXPECT_EQ(texture->cpuBytes(), pictureBytes);
}

TEST_F(TextureMemoryTest, TexturesMadeByCodeKeepTheirPixels) {
    Texture texture(w, h, expected);
    device->bindTexture(0, texture);
    // The bytes are still there after the upload, so the device does not count the texture as
    // GPU-only.
    EXPECT_EQ(texture.cpuBytes(), pictureBytes);
    EXPECT_EQ(device->gpuOnlyTextureCount(), 0u);
}

// Every kind of access after the upload sees the picture as decoded.
TEST_F(TextureMemoryTest, EveryAccessAfterTheUploadSeesTheDecodedPixels) {
    struct Case {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, so the lambdas below
        // spell the red out instead of using the constant.
        void (*access)(Texture&);
        Color32 changed;  // pixel (0, 0) afterwards; the others stay as decoded
    };
    const Color32 red{255, 0, 0, 255};
    const std::vector<Case> cases = {
        {"SetPixel",
         [](Texture& t) {
             t.setPixel(0, 0, {255, 0, 0, 255});
         },
         red},
        {"row",
         [](Texture& t) {
             t.row(0)[0] = {255, 0, 0, 255};
         },
         red},
        {"copy", [](Texture& t) { t = Texture(t); }, pattern(w, h)[0]},
        {"PNG", [](Texture& t) { t = *engine::ImageCodec::decode(engine::ImageCodec::encodePng(t)); },
         pattern(w, h)[0]},
    };
    // Needs the GL context, which the fixture's constructor has already created with the device.
    gltest::QuadDrawer quad;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::TexturePtr texture = decoded();
        texture->setFilterMode(engine::FilterMode::Point);
        device->bindTexture(0, *texture);
        // Without this the access would find the pixels still in main memory and the case would
        // prove nothing.
        ASSERT_FALSE(texture->hasCpuPixels());
        c.access(*texture);
        // Only the first pixel may differ. A write that skipped the read back would lose the other
        // 31.
        std::vector<Color32> now = expected;
        now[0] = c.changed;
        EXPECT_EQ(texture->pixels(), now);
        // And the GPU shows the same: drawn upright over the whole frame, which has the picture's size.
        device->setRenderState(RenderState::opaqueCopy());
        // Binding again has to upload what the access changed, or the quad would still show the
        // old picture.
        device->bindTexture(0, *texture);
        quad.textured(*device);
        EXPECT_EQ(frame(), now);
    }
}

TEST_F(TextureMemoryTest, MovesMipmapsAndTheDeviceGoingKeepThePixels) {
    engine::TexturePtr texture = decoded();
    device->bindTexture(0, *texture);
    // Compared after the second bind: turning mipmaps on must not cost another upload.
    uint64_t uploads = device->counters().textureUploads;
    texture->setMipmaps(true);
    device->bindTexture(0, *texture);
    EXPECT_FALSE(texture->hasCpuPixels()) << "the chain is built from the GPU's own copy";
    EXPECT_EQ(device->counters().textureUploads, uploads);

    engine::TexturePtr outliving = decoded(), going = decoded();
    device->bindTexture(1, *outliving);
    device->bindTexture(2, *going);
    // The first texture and the two new ones.
    EXPECT_EQ(device->gpuOnlyTextureCount(), 3u);
    going.reset();
    EXPECT_EQ(device->gpuOnlyTextureCount(), 2u) << "a texture that goes is forgotten";

    Texture moved(std::move(*texture));
    EXPECT_FALSE(moved.hasCpuPixels()) << "a move takes the GPU copy along";
    // The moved-to texture takes the place of the old one, so the count neither grows nor shrinks.
    EXPECT_EQ(device->gpuOnlyTextureCount(), 2u);
    EXPECT_EQ(moved.pixels(), expected);
    // Reading moved its pixels back to main memory, which leaves only the outliving texture on the
    // GPU alone.
    EXPECT_EQ(device->gpuOnlyTextureCount(), 1u);

    // The textures outlive the device here. Their GPU copies go with it, so it has to read back
    // those that have no other copy first.
    device.reset();
    EXPECT_TRUE(outliving->hasCpuPixels()) << "read back before the device went";
    EXPECT_EQ(outliving->pixels(), expected);
}

}  // namespace
