#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/gfx/ShaderProgram.h"

namespace engine {

class FrameShaderState;
class GraphicsDevice;
class Material;
class RenderTexture;
class Shader;
class ShaderPropertyBlock;
class Texture;

// A pass of a shader compiled with one keyword combination, with its uniforms resolved to
// property ids once at link time. apply() uploads what a draw needs: a uniform is sent only
// when its value differs from the one the program already holds, and the material, global and
// frame values are looked at only when one of them changed since this program last drew.
class ShaderVariant {
public:
    ShaderVariant(const Shader& shader, int pass, std::unique_ptr<ShaderProgram> program,
                  GraphicsDevice& device);

    unsigned program() const { return program_->id(); }
    const std::vector<ActiveUniform>& uniforms() const { return program_->uniforms(); }

    bool instanced() const { return program_->instanced(); }
    bool readsWorldToObject() const { return program_->readsWorldToObject(); }

    // Binds the program, its textures and its uniforms for one draw. `material` may be null;
    // `overrides` (a renderer's own values) go over the material's.
    void apply(GraphicsDevice& device, const Material* material, const Matrix4x4& objectToWorld,
               const ShaderPropertyBlock* overrides = nullptr);

private:
    enum class Source : uint8_t {
        Property,
        TexelSize,
        MatrixV,
        MatrixP,
        MatrixVP,
        CameraPos,
        Time,
        ScreenParams
    };
    struct Slot {
        int propertyId;
        int location;
        UniformKind kind;
        Source source;
        int textureId;  // TexelSize: the property id of its texture
        uint32_t shadow;
        std::array<float, 16> fallback;
    };
    struct Sampler {
        int propertyId;
        int location;
        int unit;
        std::shared_ptr<Texture> fallback;
        // Resolved with the values; valid while the cache key holds.
        const Texture* image;
        RenderTexture* target;
        bool depth;
    };
    void upload(UniformKind kind, int location, uint32_t shadow, const float* value);
    void resolve(const FrameShaderState& frame, const Material* material,
                 const ShaderPropertyBlock* overrides);

    const Shader& shader_;
    std::unique_ptr<ShaderProgram> program_;
    std::vector<Slot> slots_;
    std::vector<Sampler> samplers_;
    int objectToWorld_ = -1, worldToObject_ = -1;
    uint32_t objectToWorldShadow_ = 0, worldToObjectShadow_ = 0;
    std::vector<float> shadow_;
    std::array<float, 16> lastObject_;  // NaN until the first draw

    // What the values were last resolved for.
    uint64_t materialSerial_ = ~0ull, materialVersion_ = 0, globalVersion_ = 0, frameVersion_ = 0;
    const ShaderPropertyBlock* overrides_ = nullptr;
    uint64_t overridesVersion_ = 0;
};

}  // namespace engine
