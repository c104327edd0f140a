#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace engine::gl {

// A context could not be made; what() is one line for the player to print before it exits 1.
class ContextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An OpenGL ES 3.0 context, current on the main thread from creation on.
//
// The device draws every frame the same way whatever made the context, only into different
// framebuffers: a windowed context lends the device its window's own framebuffer (GL name 0) when
// the frame has the window's size, so that nothing has to be copied; otherwise the device draws
// into an offscreen frame buffer, which present() copies onto the window. Headless there is
// nothing to show. Only creation differs between the two.
class GlContext {
public:
    virtual ~GlContext() = default;

    virtual void makeCurrent() = 0;
    // The size in pixels of the window's framebuffer (GL name 0) when the device may draw the
    // frame straight into it: 8-bit RGBA with 24-bit depth and 8-bit stencil, as the offscreen
    // frame has. False when there is none (headless) or it lacks any of these.
    virtual bool windowFramebuffer(int& /*width*/, int& /*height*/) const { return false; }
    // Shows the finished frame held by `framebuffer` (a GL framebuffer name of `width` x `height`
    // pixels, GL's bottom-up rows) on the window: the window's own (0) as it is, any other copied
    // and scaled to fill it. Headless: nothing is shown, but the frame's commands are flushed to
    // the GPU all the same.
    virtual void present(unsigned framebuffer, int width, int height) = 0;
    virtual bool windowed() const = 0;
    // "llvmpipe (LLVM 15.0.6, 256 bits)", say: what draws, for the log.
    virtual std::string rendererName() const = 0;
};

// A context without any surface, on EGL's surfaceless Mesa platform (llvmpipe without a GPU).
// Throws ContextError.
std::unique_ptr<GlContext> createHeadlessContext();

}  // namespace engine::gl
