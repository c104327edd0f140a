#pragma once

#include <memory>

#include "engine/core/Matrix4x4.h"
#include "engine/gfx/ShaderPropertyBlock.h"

namespace engine {

class Material;
class Mesh;
class RenderTexture;
class Texture;

// Drawing with materials. Every call draws on GraphicsDevice::current() into its bound target
// (Blit binds its own) and does nothing without a device. The camera matrices, time and screen
// values that shaders read come from FrameShaderState. Main thread.
class Graphics {
public:
    // Draws a submesh with `material`'s pass (every pass in order when pass < 0) into the bound
    // target, `matrix` as _ObjectToWorld. A missing submesh throws std::out_of_range; a pass
    // index out of range draws nothing.
    static void drawMesh(const Mesh& mesh, const Matrix4x4& matrix, Material* material, int submesh = 0,
                         int pass = -1);

    // Draws a full-screen triangle into `destination` (null: the frame), which stays bound, with
    // `material`'s pass (every pass in order when pass < 0) and `source` set as the material's
    // _MainTex. Without a material the source is copied: by the device when it is a render
    // texture (scaled by its filter mode when the sizes differ), else through the built-in copy
    // shader. A pass index out of range draws nothing.
    static void blit(const ShaderTexture& source, RenderTexture* destination, Material* material = nullptr,
                     int pass = -1);

    // What was drawn since the process started, for tests and benchmarks.
    struct Counters {
        uint64_t draws = 0;
        uint64_t errorDraws = 0;  // of them, with the error shader
    };
    static const Counters& counters();
};

}  // namespace engine
