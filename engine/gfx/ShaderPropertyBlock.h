#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/gfx/ShaderSource.h"

namespace engine {

class RenderTexture;
class Texture;
class TextureBase;

// A texture a shader samples: an image, a render texture's colour, or a render texture's depth.
struct ShaderTexture {
    std::shared_ptr<Texture> texture;
    std::shared_ptr<RenderTexture> renderTexture;
    bool depth = false;

    ShaderTexture() = default;
    ShaderTexture(std::shared_ptr<Texture> t) : texture(std::move(t)) {}
    ShaderTexture(std::shared_ptr<RenderTexture> t, bool depthOnly = false)
        : renderTexture(std::move(t)), depth(depthOnly) {}
    ShaderTexture(std::nullptr_t) {}
    // Either kind, told apart by its kind(): an image, or a render texture's colour.
    ShaderTexture(const std::shared_ptr<TextureBase>& t);

    explicit operator bool() const { return texture || renderTexture; }
    bool operator==(const ShaderTexture&) const = default;
    int width() const;
    int height() const;
    // The texture of either kind, or null.
    std::shared_ptr<TextureBase> base() const;
};

// Shader property values by property id: a material's own, or the global ones. Numbers are kept
// as up to sixteen floats whatever their type, because a uniform takes what its GLSL type needs
// (a float the first, a vec2 the first two, an int the first rounded down). A texture's scale and
// offset live beside it as the vector "<name>_ST", which is what shaders read.
//
// version() grows with every change, so that programs that uploaded these values know to
// upload again. Versions are unique across all blocks: a block made where another was freed is
// not taken for it. Main thread.
class ShaderPropertyBlock {
public:
    struct Value {
        int id = -1;
        ShaderPropertyType type = ShaderPropertyType::Float;
        std::array<float, 16> numbers{};
        ShaderTexture texture;
    };

    void setFloat(int id, float value);
    void setInt(int id, int value);
    void setVector(int id, Vec4 value);
    void setColor(int id, Color value);
    void setMatrix(int id, const Matrix4x4& value);
    void setTexture(int id, ShaderTexture texture);
    void setTextureScale(int textureId, Vec2 scale);
    void setTextureOffset(int textureId, Vec2 offset);

    // The value set for `id`, or null.
    const Value* find(int id) const;
    bool has(int id) const { return find(id) != nullptr; }
    // Everything set, in id order.
    const std::vector<Value>& values() const { return values_; }
    void clear();
    uint64_t version() const { return version_; }

    // "<name>_ST" for a texture property's id.
    static int scaleOffsetId(int textureId);

private:
    Value& slot(int id, ShaderPropertyType type);

    std::vector<Value> values_;  // sorted by id
    uint64_t version_ = 0;
};

}  // namespace engine
