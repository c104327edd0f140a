#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/gfx/Texture.h"

namespace engine {

// The screen's frame as the CPU painter composes it, at the current screen size (the UI paints
// here until it draws through the GraphicsDevice, whose own frame buffer is on the GPU).
//
// Whoever owns the display (the player, a test) keeps it in step with the screen through setSize,
// opens every frame with beginFrame, and lets cameras and the UI draw into frame(). The frame uses
// the texture convention: row 0 is the top of the screen, y grows downward.
//
// Display::current() is the one process-wide display that static engine calls such as
// ScreenCapture reach. The owner sets it with setCurrent(&display); a display clears it in its
// destructor when it is the current one. Main thread only.
class Display {
public:
    // Throws std::invalid_argument for sizes a texture cannot have.
    Display(int width, int height);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    static Display* current();
    static void setCurrent(Display* display);

    int width() const { return frame_->width(); }
    int height() const { return frame_->height(); }
    // A new, transparent frame when the size changes; nothing otherwise. References to the old
    // frame stay valid only until then.
    void setSize(int width, int height);

    void beginFrame(Color clearColor);
    Texture& frame() { return *frame_; }
    const Texture& frame() const { return *frame_; }
    // Frames begun so far.
    uint64_t frameCount() const { return frameCount_; }

private:
    std::unique_ptr<Texture> frame_;
    uint64_t frameCount_ = 0;
};

}  // namespace engine
