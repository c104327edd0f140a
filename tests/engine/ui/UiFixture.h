/*
 * Gives rendering tests an engine stepped by hand, a headless GL device and a compositor, with
 * helpers to build canvases and images and to compare colours. A test builds its objects, calls
 * engine.step() and then asks pixel() what was drawn.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/gl/GlContext.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiCompositor.h"

namespace engine {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Color32. The int() casts keep 8-bit channels from being printed as characters.
inline void PrintTo(const Color32& c, std::ostream* os) {
    *os << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace engine

namespace engine::ui::test {

// A manual-clock engine with a small screen, its display and the UI compositor as frame renderer.
class UiTest : public ::testing::Test {
protected:
    static constexpr int screenWidth = 200, screenHeight = 100;

    UiTest()
        : engine(options()),
          device(gl::createHeadlessContext(), screenWidth, screenHeight),
          compositor(engine, device) {
        engine.setRenderer(&compositor);
    }
    // Members are destroyed after this body runs, the compositor before the engine, so the engine
    // must let go of its pointer first.
    ~UiTest() override { engine.setRenderer(nullptr); }

    // Static because the constructor calls it to initialise the first member.
    static EngineOptions options() {
        EngineOptions o = EngineOptions::manual(1);
        o.screenWidth = screenWidth;
        o.screenHeight = screenHeight;
        return o;
    }

    GameObject* makeCanvas(const std::string& name, int sortingOrder = 0) {
        GameObject* go = GameObject::createUI(name);
        go->addComponent<Canvas>()->setSortingOrder(sortingOrder);
        return go;
    }

    // An element of `size` whose pivot sits at `position` from the parent's centre.
    static GameObject* makeElement(const std::string& name, GameObject* parent, Vec2 size,
                                   Vec2 position = {}) {
        GameObject* go = GameObject::createUI(name, parent->transform());
        RectTransform* rt = go->rectTransform();
        rt->setSizeDelta(size);
        rt->setAnchoredPosition(position);
        return go;
    }

    static Image* makeImage(const std::string& name, GameObject* parent, Vec2 size, Color color,
                            Vec2 position = {}) {
        Image* image = makeElement(name, parent, size, position)->addComponent<Image>();
        image->setColor(color);
        return image;
    }

    // The last frame, read back from the GPU.
    Color32 pixel(int x, int y) {
        // Reads back only if there is no copy yet, the size changed or another frame was drawn. A
        // loop over all 200 x 100 pixels therefore costs one readback.
        if (!frame || frame->width() != device.frameWidth() || frame->height() != device.frameHeight() ||
            readAt != device.frameCount()) {
            frame = std::make_shared<Texture>(device.frameWidth(), device.frameHeight());
            device.readFrame(*frame);
            readAt = device.frameCount();
        }
        return frame->getPixel(x, y);
    }

    // The order of these three matters: the compositor is built from the engine and the device, so
    // it comes after both and is destroyed before them.
    Engine engine;
    GraphicsDevice device;
    UiCompositor compositor;
    TexturePtr frame;
    uint64_t readAt = 0;
};

// The GPU blends in fixed point: a blended channel may round the other way from the exact value.
inline ::testing::AssertionResult blendedNear(Color32 actual, Color32 expected) {
    auto off = [](uint8_t a, uint8_t b) { return a > b ? a - b : b - a; };
    // Half of 255 is 127.5, so 127 and 128 both pass against an expected 128.
    if (off(actual.r, expected.r) <= 1 && off(actual.g, expected.g) <= 1 && off(actual.b, expected.b) <= 1 &&
        off(actual.a, expected.a) <= 1) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream out;
    PrintTo(actual, &out);
    out << " is not within 1 of ";
    PrintTo(expected, &out);
    return ::testing::AssertionFailure() << out.str();
}

constexpr Color32 red32{255, 0, 0, 255}, green32{0, 255, 0, 255}, blue32{0, 0, 255, 255};
constexpr Color32 black32{0, 0, 0, 255};

// Runs a function in every GUI pass.
class GuiProbe : public Behaviour {
public:
    explicit GuiProbe(std::function<void()> onGui) : onGui_(std::move(onGui)) {}

protected:
    // Calls the function unchecked; an empty std::function would throw std::bad_function_call.
    void onGUI() override { onGui_(); }

private:
    std::function<void()> onGui_;
};

}  // namespace engine::ui::test
