#pragma once

#include <memory>

#include "engine/core/Matrix4x4.h"

namespace engine {

class Material;
class RenderTexture;
class Texture;

// Drawing with materials. Every call draws on GraphicsDevice::current() into its bound target
// (Blit binds its own) and does nothing without a device. The camera matrices, time and screen
// values that shaders read come from FrameShaderState. Main thread.
class Graphics {
public:
    // Draws a full-screen triangle into `destination` (null: the frame) with `material`'s pass
    // (every pass in order when pass < 0), `source` bound as the material's _MainTex. Without a
    // material the source is copied: by the device when both are render targets, else through
    // the built-in copy shader. A pass index out of range draws nothing.
    static void blit(const std::shared_ptr<Texture>& source, RenderTexture* destination,
                     Material* material = nullptr, int pass = -1);

    // What was drawn since the process started, for tests and benchmarks.
    struct Counters {
        uint64_t draws = 0;
        uint64_t errorDraws = 0;  // of them, with the error shader
    };
    static const Counters& counters();
};

}  // namespace engine
