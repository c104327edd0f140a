#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/gfx/ShaderSource.h"

namespace engine {

class Texture;

// Shader property values by property id: a material's own, or the global ones. Numbers are kept
// as up to sixteen floats whatever their type, because a uniform takes what its GLSL type needs
// (a float the first, a vec2 the first two, an int the first rounded down). A texture's scale and
// offset live beside it as the vector "<name>_ST", which is what shaders read.
//
// version() grows with every change, so that programs that uploaded these values know to
// upload again. Main thread.
class ShaderPropertyBlock {
public:
    struct Value {
        int id = -1;
        ShaderPropertyType type = ShaderPropertyType::Float;
        std::array<float, 16> numbers{};
        std::shared_ptr<Texture> texture;
    };

    void setFloat(int id, float value);
    void setInt(int id, int value);
    void setVector(int id, Vec4 value);
    void setColor(int id, Color value);
    void setMatrix(int id, const Matrix4x4& value);
    void setTexture(int id, std::shared_ptr<Texture> texture);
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
