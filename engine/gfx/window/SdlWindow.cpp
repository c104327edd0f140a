#include "engine/gfx/window/SdlWindow.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/gfx/gl/DriverResidency.h"

namespace engine::window {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw gl::ContextError("cannot open the window: " + what);
}

}  // namespace

bool displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

namespace {

// The desktop the environment names, unless SDL_VIDEODRIVER already says which: SDL would
// otherwise fall back to drivers with nothing on screen when the named display is not there.
void chooseVideoDriver() {
    if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen) return;
    std::string drivers;
    for (auto [variable, driver] : {std::pair{"WAYLAND_DISPLAY", "wayland"}, std::pair{"DISPLAY", "x11"}}) {
        const char* value = std::getenv(variable);
        if (value && *value) drivers += std::string(drivers.empty() ? "" : ",") + driver;
    }
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// The last user of SDL also lets go of what SDL keeps for the whole process.
void releaseVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

std::string sdlError() {
    const char* text = SDL_GetError();
    return text && *text ? text : "unknown SDL error";
}

// The default framebuffer of the current context has the offscreen frame's formats: 8-bit RGBA
// (alpha matters to blending with the destination's alpha, and to screenshots), 24-bit depth and
// 8-bit stencil, with linear colours.
bool framebufferHoldsAFrame() {
    auto size = [](GLenum attachment, GLenum what) {
        GLint value = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &value);
        return value;
    };
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (bound != 0) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const bool matches = size(GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 &&
                         size(GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
                         size(GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8 &&
                         size(GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) == 8 &&
                         size(GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING) == GL_LINEAR &&
                         size(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE) == 24 &&
                         size(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE) == 8;
    if (bound != 0) glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    // A query the driver refuses leaves an error behind that is not the device's.
    while (glGetError() != GL_NO_ERROR) continue;
    return matches;
}

}  // namespace

SdlWindow::SdlWindow(const WindowSettings& settings) {
    // The player handles SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    chooseVideoDriver();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string why = sdlError();
        releaseVideo();
        fail("no display (" + why + "); --headless runs without one");
    }
    // The platform's own GL path first (GLX on X11, which makes OpenGL ES contexts through
    // GLX_EXT_create_context_es2_profile); EGL where that gives no OpenGL ES 3.0.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    std::string why, nativeFailure;
    for (bool forceEgl : {false, true}) {
        if (forceEgl && !x11) break;  // elsewhere the native path is EGL already
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, forceEgl ? "1" : "0");
        // A window whose framebuffer can be the frame itself, else one that only shows it.
        for (bool frameBuffers : {true, false}) {
            if (open(settings, frameBuffers, why)) break;
        }
        if (context_) break;
        nativeFailure = why;
    }
    if (!context_) {
        releaseVideo();
        fail(why);
    }
    if (!nativeFailure.empty()) glPath_ += " (GLX: " + nativeFailure + ")";
    gl::keepDriverResident();
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    events_ = std::make_unique<WindowEvents>(window_);
}

bool SdlWindow::open(const WindowSettings& settings, bool frameBuffers, std::string& why) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The offscreen frame's formats, so that drawing into the window gives the same pixels;
    // a window that only receives finished frames needs no alpha, depth or stencil.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, frameBuffers ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, frameBuffers ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, frameBuffers ? 8 : 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (settings.resizable ? SDL_WINDOW_RESIZABLE : 0);
    window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               settings.width, settings.height, flags);
    if (!window_) {
        why = sdlError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    const char* version = context_ ? reinterpret_cast<const char*>(glGetString(GL_VERSION)) : nullptr;
    if (!context_ || !version || std::strncmp(version, "OpenGL ES 3", 11) != 0) {
        why = context_
                  ? std::string("OpenGL ES 3.0 is not available (got ") + (version ? version : "none") + ")"
                  : "no OpenGL ES 3.0 context (" + sdlError() + ")";
        if (context_) SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        return false;
    }
    glPath_ = eglGetCurrentContext() != EGL_NO_CONTEXT ? "EGL" : "GLX";
    frameBuffers_ = frameBuffers && framebufferHoldsAFrame();
    return true;
}

SdlWindow::~SdlWindow() {
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    releaseVideo();
}

void SdlWindow::makeCurrent() {
    if (SDL_GL_MakeCurrent(window_, context_) != 0)
        throw gl::ContextError("cannot make the window's context current: " + sdlError());
}

bool SdlWindow::windowFramebuffer(int& width, int& height) const {
    if (!frameBuffers_) return false;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    return true;
}

// Both the frame and the window's framebuffer keep GL's rows, bottom first, so a plain blit
// shows the frame the right way up; only the size may differ.
void SdlWindow::present(unsigned framebuffer, int width, int height) {
    if (framebuffer == 0) {  // drawn into the window already
        SDL_GL_SwapWindow(window_);
        return;
    }
    int outW = pixelWidth(), outH = pixelHeight();
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);  // a blit is clipped by it
    if (scissor) glDisable(GL_SCISSOR_TEST);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const bool sameSize = outW == width && outH == height;
    glBlitFramebuffer(0, 0, width, height, 0, 0, outW, outH, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window_);

    // The device caches its own bindings and state: leave them as they were.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

bool SdlWindow::vsync() const {
    return SDL_GL_GetSwapInterval() != 0;
}

std::string SdlWindow::rendererName() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "unknown";
}

int SdlWindow::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int SdlWindow::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

uint32_t SdlWindow::windowId() const {
    return SDL_GetWindowID(window_);
}

void SdlWindow::pumpEvents(Engine& engine) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) events_->handle(event, engine);
    events_->followSize(engine);
}

}  // namespace engine::window
