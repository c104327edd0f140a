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
// Every frame is drawn the same way whatever made the context: into the device's offscreen frame
// buffer at the screen's size. A windowed context then copies that frame onto its window in
// present(); a headless one has nothing to show and only flushes. Only creation differs between
// the two.
class GlContext {
public:
    virtual ~GlContext() = default;

    virtual void makeCurrent() = 0;
    // Shows the finished frame held by `framebuffer` (a GL framebuffer name of `width` x `height`
    // pixels, GL's bottom-up rows) on the window, scaled to fill it. Headless: nothing is shown,
    // but the frame's commands are flushed to the GPU all the same.
    virtual void present(unsigned framebuffer, int width, int height) = 0;
    virtual bool windowed() const = 0;
    // "llvmpipe (LLVM 15.0.6, 256 bits)", say: what draws, for the log.
    virtual std::string rendererName() const = 0;
};

// A context without any surface, on EGL's surfaceless Mesa platform (llvmpipe without a GPU).
// Throws ContextError.
std::unique_ptr<GlContext> createHeadlessContext();

}  // namespace engine::gl
