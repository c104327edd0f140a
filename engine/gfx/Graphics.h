#pragma once

#include <memory>

#include "engine/core/Matrix4x4.h"
#include "engine/gfx/ShaderPropertyBlock.h"

namespace engine {

class Material;
class Mesh;
struct QuadVertex;
struct StreamedQuads;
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
                         int pass = -1, const ShaderPropertyBlock* overrides = nullptr);
    // Draws the submesh once for each matrix, one draw for each of `material`'s passes (so pass by
    // pass, not object by object). Returns false, having drawn nothing, when some pass cannot be
    // drawn instanced (no material or shader, or its vertex code does not allow it).
    static bool drawMeshInstanced(const Mesh& mesh, const Matrix4x4* matrices, size_t count,
                                  Material* material, int submesh = 0);
    // Draws quads given in world space (four vertices each, as GraphicsDevice::drawQuads takes
    // them) with every pass of `material`, `overrides` going over the material's values.
    static void drawQuads(const QuadVertex* vertices, size_t quads, Material* material,
                          const ShaderPropertyBlock* overrides = nullptr);
    // The same with quads already in the device's stream buffer.
    static void drawQuads(const StreamedQuads& quads, Material* material,
                          const ShaderPropertyBlock* overrides = nullptr);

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
