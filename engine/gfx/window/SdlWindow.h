#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/gfx/gl/GlContext.h"
#include "engine/gfx/window/WindowEvents.h"

struct SDL_Window;

namespace engine {
class Engine;
}

namespace engine::window {

struct WindowSettings {
    std::string title = "shellplayer";
    int width = 1920;  // the client area, in window units (pixels on ordinary screens)
    int height = 1080;
    bool resizable = true;
    // Whether a swap waits for the display. Off: the engine paces its frames itself.
    bool vsync = false;
};

// Whether a desktop session is there to open a window on ($DISPLAY or $WAYLAND_DISPLAY).
bool displayAvailable();

// A desktop window with an OpenGL ES 3.0 context, current on the calling (main) thread.
//
// The context comes from the platform's own GL path (GLX on X11), or from EGL where that gives no
// OpenGL ES 3.0. The window's framebuffer has the formats of the device's offscreen frame, so that
// the device draws the frame straight into it whenever the sizes agree; present() then only swaps.
// A frame drawn offscreen is copied onto the window, scaled to the window's size. pumpEvents()
// hands the window's events to the engine (see WindowEvents) and is called once between frames.
class SdlWindow final : public gl::GlContext {
public:
    // Throws gl::ContextError with one line saying what failed (no display, no GLES 3.0...).
    explicit SdlWindow(const WindowSettings& settings);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void makeCurrent() override;
    bool windowFramebuffer(int& width, int& height) const override;
    void present(unsigned framebuffer, int width, int height) override;
    bool windowed() const override { return true; }
    std::string rendererName() const override;

    // How the context was made: "GLX", "EGL", or "EGL (GLX: why it could not)".
    const std::string& glPath() const { return glPath_; }
    bool vsync() const;

    // The client area in pixels.
    int pixelWidth() const;
    int pixelHeight() const;
    uint32_t windowId() const;
    SDL_Window* handle() const { return window_; }

    // Feeds every waiting event to `engine`; the screen then follows the window's size.
    void pumpEvents(Engine& engine);

private:
    // One attempt at the window and its context; false with `why` set when either fails.
    bool open(const WindowSettings& settings, bool frameBuffers, std::string& why);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    std::string glPath_;
    bool frameBuffers_ = false;  // the window's framebuffer can take the frame itself
    std::unique_ptr<WindowEvents> events_;
};

}  // namespace engine::window
