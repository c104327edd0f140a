// The floor the player's memory is held against: a window (or, headless, the offscreen frame
// the device would make) with an OpenGL ES 3.0 context made as the player makes it, and a few
// cleared and presented frames; nothing of the engine, the scripts or the game.
//   bare_gles [--size WxH] [--frames N] [--headless]
// Prints its peak resident memory (VmHWM) in KiB.
#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "engine/gfx/gl/GlContext.h"
#include "engine/gfx/window/SdlWindow.h"

namespace {

long peakKib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// The headless frame: colour, depth and stencil at the frame size, as the device makes it.
void makeOffscreenFrame(int width, int height) {
    GLuint framebuffer = 0, buffers[2] = {};
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
}

}  // namespace

int main(int argc, char** argv) {
    int width = 1920, height = 1080, frames = 10;
    bool headless = !engine::window::displayAvailable();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc &&
            std::sscanf(argv[++i], "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
            continue;
        }
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
            if (frames > 0) continue;
        }
        if (!std::strcmp(argv[i], "--headless")) {
            headless = true;
            continue;
        }
        std::fprintf(stderr, "usage: bare_gles [--size WxH] [--frames N] [--headless]\n");
        return 2;
    }
    try {
        std::unique_ptr<engine::gl::GlContext> context;
        if (headless) {
            context = engine::gl::createHeadlessContext();
            makeOffscreenFrame(width, height);
        } else {
            context = std::make_unique<engine::window::SdlWindow>(
                engine::window::WindowSettings{"bare_gles", width, height, true, false});
        }
        for (int frame = 0; frame < frames; ++frame) {
            if (!headless) SDL_PumpEvents();
            glClearColor(0.2f, 0.3f, static_cast<float>(frame % 2), 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            context->present(0, width, height);
        }
        glFinish();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bare_gles: %s\n", e.what());
        return 1;
    }
    std::printf("%ld\n", peakKib());
    return 0;
}
