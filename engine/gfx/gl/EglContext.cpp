/*
 * Makes an OpenGL ES 3.0 context that draws without a window or any other surface, through EGL's
 * surfaceless Mesa platform. The constructor's steps depend on each other: find the display,
 * initialise EGL, choose the ES API, create the context, make it current. A step that fails throws
 * ContextError with the EGL error code in its message. The rest of the engine gets the object only
 * as a GlContext, from createHeadlessContext().
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>

#include "engine/gfx/gl/DriverResidency.h"
#include "engine/gfx/gl/GlContext.h"

namespace engine::gl {

namespace {

// Reading eglGetError() also resets it, so this has to run straight after the failing call, before
// any other EGL call.
std::string eglFailure(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string("cannot create the headless OpenGL ES 3.0 context: ") + what + " (EGL error " + code +
           ")";
}

class EglContext final : public GlContext {
public:
    EglContext() {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) throw ContextError(eglFailure("EGL has no platform displays"));
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY) throw ContextError(eglFailure("no surfaceless display"));
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display_, &major, &minor)) throw ContextError(eglFailure("eglInitialize failed"));
        keepDriverResident();
        if (!eglBindAPI(EGL_OPENGL_ES_API)) fail("OpenGL ES is not available");
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        // No config is named, since the context never gets a surface it would have to match.
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context_ == EGL_NO_CONTEXT) fail("eglCreateContext failed");
        makeCurrent();
    }

    ~EglContext() override {
        // A context that is still current is only marked for deletion, so it is released first.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        eglTerminate(display_);
    }

    void makeCurrent() override {
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            fail("eglMakeCurrent failed");
    }
    // Nothing to show, but the frame's commands must still be handed over, as a window's swap
    // does: Mesa holds everything drawn (and what it draws from) until a flush, so frames that
    // never read pixels back would pile up without end.
    void present(unsigned, int, int) override { glFlush(); }
    bool windowed() const override { return false; }
    std::string rendererName() const override {
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        return name ? name : "unknown";
    }

private:
    // Cleans up by hand, because the destructor does not run for an object whose constructor
    // throws. The message is built first, since the clean-up calls would replace the error code.
    [[noreturn]] void fail(const char* what) {
        std::string message = eglFailure(what);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        eglTerminate(display_);
        throw ContextError(message);
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
};

}  // namespace

std::unique_ptr<GlContext> createHeadlessContext() {
    return std::make_unique<EglContext>();
}

}  // namespace engine::gl
