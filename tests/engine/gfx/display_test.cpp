/*
 * Checks the in-memory screen image and the screenshots taken of it. A Display owns the frame that
 * gets drawn on, and ScreenCapture finds it through one process-wide current pointer. The displays
 * here live on the stack of a test, so the fixture clears that pointer before and after each test.
 */
#include "engine/gfx/Display.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/gfx/Painter.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/ScreenCapture.h"

using namespace engine;

namespace {

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { Display::setCurrent(nullptr); }
    void TearDown() override { Display::setCurrent(nullptr); }
};

}  // namespace

TEST_F(DisplayTest, BeginFrameClearsTheFrameAtTheScreenSize) {
    Display display(8, 6);
    EXPECT_EQ(display.frame().width(), 8);
    EXPECT_EQ(display.frame().height(), 6);
    display.beginFrame(Color(1, 0, 0));
    for (Color32 p : display.frame().pixels()) EXPECT_EQ(p, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(display.frameCount(), 1u);
}

TEST_F(DisplayTest, SetSizeReplacesTheFrameOnlyWhenTheSizeChanges) {
    Display display(8, 6);
    display.beginFrame(Color(0, 1, 0));
    const Texture* before = &display.frame();
    display.setSize(8, 6);
    // Compares addresses: with an unchanged size the same texture object stays in use.
    EXPECT_EQ(&display.frame(), before);
    EXPECT_EQ(display.frame().getPixel(7, 5), (Color32{0, 255, 0, 255})) << "same size keeps the picture";

    display.setSize(3, 4);
    EXPECT_EQ(display.width(), 3);
    EXPECT_EQ(display.frame().height(), 4);
    // The size is refused before anything is replaced, so the 3 by 4 frame survives.
    EXPECT_THROW(display.setSize(0, 4), std::invalid_argument);
    EXPECT_EQ(display.width(), 3) << "a refused size leaves the frame as it was";
}

TEST_F(DisplayTest, CaptureWithoutADisplayIsAClearError) {
    try {
        ScreenCapture::captureScreenshotAsTexture();
        FAIL() << "captured without a display";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("display"), std::string::npos) << e.what();
    }
}

TEST_F(DisplayTest, CaptureCopiesTheComposedFrame) {
    Display display(5, 4);
    Display::setCurrent(&display);
    display.beginFrame(Color(0, 0, 1));
    // Covers pixels 1 and 2 in both directions, so (1, 1) is yellow and (0, 0) keeps the blue
    // background.
    Painter(display.frame()).fillRect(Rect(1, 1, 2, 2), Color(1, 1, 0));

    TexturePtr shot = ScreenCapture::captureScreenshotAsTexture();
    ASSERT_NE(shot.get(), &display.frame());
    EXPECT_EQ(shot->pixels(), display.frame().pixels());
    const std::vector<Color32> composed = shot->pixels();

    // The next frames change the screen, not the capture.
    display.beginFrame(Color(0, 0, 0));
    // One write changes the frame's pixels in place and the resize then replaces the frame, so the
    // capture can share neither with the display.
    display.frame().setPixel(0, 0, {9, 9, 9, 9});
    display.setSize(2, 2);
    EXPECT_EQ(shot->pixels(), composed);
    EXPECT_EQ(shot->getPixel(1, 1), (Color32{255, 255, 0, 255}));
    EXPECT_EQ(shot->getPixel(0, 0), (Color32{0, 0, 255, 255}));

    TexturePtr second = ScreenCapture::captureScreenshotAsTexture();
    EXPECT_NE(second, shot) << "every capture is a new texture";
    EXPECT_EQ(second->width(), 2);
}

TEST_F(DisplayTest, CaptureToFileWritesThePng) {
    TempDir dir;
    Display display(3, 2);
    Display::setCurrent(&display);
    // These values are exactly 51, 102 and 153 out of 255, and PNG is lossless, so the pixels can
    // be compared for equality.
    display.beginFrame(Color(0.2f, 0.4f, 0.6f, 1));
    ScreenCapture::captureScreenshot(dir.file("frame.png"));
    EXPECT_EQ(ImageCodec::readFile(dir.file("frame.png"))->pixels(), display.frame().pixels());
}

TEST_F(DisplayTest, DestructorClearsOnlyItsOwnCurrentPointer) {
    Display kept(2, 2);
    {
        Display other(2, 2);
        // `other` is destroyed while `kept` is current, so its destructor must leave the pointer
        // alone.
        Display::setCurrent(&kept);
    }
    EXPECT_EQ(Display::current(), &kept);
    {
        Display temporary(2, 2);
        // Here the dying display is the current one; its destructor clears the pointer, which
        // would otherwise dangle.
        Display::setCurrent(&temporary);
    }
    EXPECT_EQ(Display::current(), nullptr);
    EXPECT_THROW(ScreenCapture::captureScreenshotAsTexture(), std::logic_error);
}
