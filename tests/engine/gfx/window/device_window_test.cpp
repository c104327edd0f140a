// The device on a real window: where its frame is drawn, what reads back, what the window shows.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WindowPixels.h"
#include "XvfbServer.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/window/SdlWindow.h"

namespace engine::test {
namespace {

class WindowDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new XvfbServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    WindowDevice() {
        auto opened =
            std::make_unique<window::SdlWindow>(window::WindowSettings{"device test", 320, 240, false});
        window = opened.get();
        device = std::make_unique<GraphicsDevice>(std::move(opened), 320, 240);
    }

    // Draws a frame: `top` over the top-left quarter, `rest` elsewhere, and finishes it.
    void drawFrame(Color rest, Color top) {
        device->beginFrame();
        device->clear(true, true, rest);
        const int w = device->frameWidth(), h = device->frameHeight();
        device->setViewport({0, h / 2, w / 2, h / 2});
        device->clear(true, false, top);
        device->endFrame();
    }

    // What the X server shows once the swap reached it.
    WindowPixels shownAfterPresent(uint32_t topLeft, uint32_t bottomRight) {
        device->present();
        WindowPixels shown;
        for (int i = 0; i < 100; ++i) {
            shown = readWindowPixels(window->handle());
            if (!shown.rgb.empty() && shown.at(40, 30) == topLeft && shown.at(280, 210) == bottomRight) break;
            SDL_Delay(10);
        }
        return shown;
    }

    static XvfbServer* server;
    window::SdlWindow* window = nullptr;
    std::unique_ptr<GraphicsDevice> device;
};

XvfbServer* WindowDevice::server = nullptr;

TEST_F(WindowDevice, TheFrameIsDrawnIntoTheWindowWhenTheSizesAgreeAndReadsBackTheSameEitherWay) {
    const struct {
        int width, height;
        bool intoWindow;
    } cases[] = {{320, 240, true}, {160, 120, false}, {640, 480, false}, {320, 240, true}};
    EXPECT_TRUE(window->glPath().rfind("GLX", 0) == 0 || window->glPath().rfind("EGL", 0) == 0)
        << window->glPath();
    EXPECT_FALSE(window->vsync());
    const Color blue{0, 0, 1, 1}, halfRed{1, 0, 0, 0.5f};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        device->setFrameSize(c.width, c.height);
        drawFrame(blue, halfRed);
        EXPECT_EQ(device->drawsIntoWindow(), c.intoWindow);
        EXPECT_EQ(device->frameFramebuffer() == 0, c.intoWindow);

        // Until it is shown, the finished frame reads back whole, alpha included.
        Texture frame(c.width, c.height);
        device->readFrame(frame);
        EXPECT_EQ(frame.getPixel(0, 0), (Color32{255, 0, 0, 128})) << "top left";
        EXPECT_EQ(frame.getPixel(c.width - 1, c.height - 1), (Color32{0, 0, 255, 255})) << "bottom right";
        EXPECT_EQ(frame.getPixel(c.width / 2, 0), (Color32{0, 0, 255, 255})) << "top right";

        // Shown, it fills the window the right way up, stretched when drawn at another size.
        WindowPixels shown = shownAfterPresent(0xFF0000, 0x0000FF);
        ASSERT_EQ(shown.width, 320);
        ASSERT_EQ(shown.height, 240);
        EXPECT_EQ(shown.at(40, 30), 0xFF0000u);
        EXPECT_EQ(shown.at(280, 30), 0x0000FFu);
        EXPECT_EQ(shown.at(280, 210), 0x0000FFu);
        EXPECT_EQ(shown.at(0, 0), 0xFF0000u) << "to the corners";
    }
}

// Finishing a frame does not swap it away: on GPUs the window's buffer is undefined after a swap,
// and readers of the frame come after endFrame.
TEST_F(WindowDevice, AFinishedFrameWaitsForPresentOrTheNextFrameToBeShown) {
    drawFrame({0, 1, 0, 1}, {1, 1, 1, 1});
    ASSERT_EQ(shownAfterPresent(0xFFFFFF, 0x00FF00).at(280, 210), 0x00FF00u);

    drawFrame({1, 0, 0, 1}, {0, 0, 0, 1});
    SDL_Delay(50);
    WindowPixels shown = readWindowPixels(window->handle());
    ASSERT_FALSE(shown.rgb.empty());
    EXPECT_EQ(shown.at(280, 210), 0x00FF00u) << "not shown before present()";
    Texture frame(320, 240);
    device->readFrame(frame);
    EXPECT_EQ(frame.getPixel(319, 239), (Color32{255, 0, 0, 255}));

    device->beginFrame();  // shows the last frame before drawing the next
    for (int i = 0; i < 100 && shown.at(280, 210) != 0xFF0000; ++i) {
        SDL_Delay(10);
        shown = readWindowPixels(window->handle());
    }
    EXPECT_EQ(shown.at(280, 210), 0xFF0000u);
    EXPECT_EQ(shown.at(40, 30), 0x000000u);
}

}  // namespace
}  // namespace engine::test
