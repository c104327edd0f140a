/*
 * Paints small frames on a headless device and captures them as textures and as a PNG file. The
 * capture calls take no device, so a test must keep the one from device() alive while it captures.
 * paintFrame() leaves a filled rectangle on a plain background in that device's frame for the
 * capture to read.
 */
#include "engine/gfx/ScreenCapture.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/core/Engine.h"
#include "engine/gfx/GpuPainter.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/gl/GlContext.h"

using namespace engine;

namespace {

std::unique_ptr<GraphicsDevice> device(int w, int h) {
    return std::make_unique<GraphicsDevice>(gl::createHeadlessContext(), w, h);
}

// Painted with the UI's shader from an engine's library.
void paintFrame(GraphicsDevice& d, Color background, Rect square, Color fill) {
    // Declared before the painter, so it is destroyed after it. The painted frame belongs to the
    // device and outlasts both.
    Engine engine(EngineOptions::manual());
    d.beginFrame();
    d.clear(true, true, background);
    GpuPainter painter(d, d.frameWidth(), d.frameHeight());
    painter.fillRect(square, fill);
}

}  // namespace

TEST(ScreenCapture, WithoutADeviceIsAClearError) {
    // The test means something only if no device is current, so it stops here otherwise.
    ASSERT_EQ(GraphicsDevice::current(), nullptr);
    try {
        ScreenCapture::captureScreenshotAsTexture();
        FAIL() << "captured without a device";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("device"), std::string::npos) << e.what();
    }
}

TEST(ScreenCapture, CopiesTheComposedFrameTopRowFirst) {
    auto d = device(5, 4);
    paintFrame(*d, Color(0, 0, 1), Rect(1, 0, 2, 2), Color(1, 1, 0));

    TexturePtr shot = ScreenCapture::captureScreenshotAsTexture();
    ASSERT_EQ(shot->width(), 5);
    ASSERT_EQ(shot->height(), 4);
    // The square fills columns 1 and 2 of rows 0 and 1. Read bottom row first, it would appear in
    // rows 2 and 3, and both this check and the one at (1, 2) would fail.
    EXPECT_EQ(shot->getPixel(1, 0), (Color32{255, 255, 0, 255})) << "row 0 is the top of the screen";
    EXPECT_EQ(shot->getPixel(2, 1), (Color32{255, 255, 0, 255}));
    EXPECT_EQ(shot->getPixel(1, 2), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(shot->getPixel(0, 0), (Color32{0, 0, 255, 255}));
    const std::vector<Color32> composed = shot->pixels();

    // Later frames change the screen, not the capture; every capture is a new texture.
    paintFrame(*d, Color(0, 0, 0), Rect(0, 0, 5, 4), Color(1, 1, 1));
    d->setFrameSize(2, 2);
    EXPECT_EQ(shot->pixels(), composed);
    TexturePtr second = ScreenCapture::captureScreenshotAsTexture();
    EXPECT_NE(second, shot);
    EXPECT_EQ(second->width(), 2);
}

TEST(ScreenCapture, ToFileWritesThePng) {
    TempDir dir;
    auto d = device(3, 2);
    paintFrame(*d, Color(0.2f, 0.4f, 0.6f, 1), Rect(0, 0, 1, 1), Color(1, 0, 0));
    ScreenCapture::captureScreenshot(dir.file("frame.png"));
    EXPECT_EQ(ImageCodec::readFile(dir.file("frame.png"))->pixels(),
              ScreenCapture::captureScreenshotAsTexture()->pixels());
    // Checks a known colour as well, since the comparison above only shows that the file and a
    // second capture agree.
    EXPECT_EQ(ImageCodec::readFile(dir.file("frame.png"))->getPixel(0, 0), (Color32{255, 0, 0, 255}));
}
