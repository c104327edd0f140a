#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/ShaderPropertyBlock.h"

namespace engine {

// A shader with values for its properties and a set of enabled keywords. What a material does
// not set, it takes from the global properties, then from the shader's declared defaults. A
// material without a shader (or whose shader does not compile) draws with the error shader.
//
// Getters answer the material's own value, else the shader's default, else zero (white for a
// colour, scale (1, 1) for a texture's scale). Main thread.
class Material : public Asset {
public:
    explicit Material(std::shared_ptr<Shader> shader);
    // A new material with the same shader, values, keywords and queue.
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    const char* typeName() const override { return "Material"; }

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void setShader(std::shared_ptr<Shader> shader);
    int passCount() const { return shader_ ? shader_->passCount() : 1; }
    // The shader's queue unless set here; -1 goes back to the shader's.
    int renderQueue() const;
    void setRenderQueue(int queue) { renderQueue_ = queue; }

    void setFloat(int id, float value) { properties_.setFloat(id, value); }
    void setInt(int id, int value) { properties_.setInt(id, value); }
    void setVector(int id, Vec4 value) { properties_.setVector(id, value); }
    void setColor(int id, Color value) { properties_.setColor(id, value); }
    void setMatrix(int id, const Matrix4x4& value) { properties_.setMatrix(id, value); }
    void setTexture(int id, ShaderTexture texture) { properties_.setTexture(id, std::move(texture)); }
    void setTextureScale(int id, Vec2 scale) { properties_.setTextureScale(id, scale); }
    void setTextureOffset(int id, Vec2 offset) { properties_.setTextureOffset(id, offset); }
    float getFloat(int id) const;
    int getInt(int id) const;
    Vec4 getVector(int id) const;
    Color getColor(int id) const;
    Matrix4x4 getMatrix(int id) const;
    // The image set for `id` (null for none or a render texture); getShaderTexture tells all.
    std::shared_ptr<Texture> getTexture(int id) const;
    ShaderTexture getShaderTexture(int id) const;
    Vec2 getTextureScale(int id) const;
    Vec2 getTextureOffset(int id) const;
    // Whether the shader declares it or the material holds a value for it.
    bool hasProperty(int id) const;

    // "_Color" and "_MainTex".
    Color color() const;
    void setColor(Color value);
    std::shared_ptr<Texture> mainTexture() const;
    void setMainTexture(std::shared_ptr<Texture> texture);

    void enableKeyword(std::string_view keyword);
    void disableKeyword(std::string_view keyword);
    bool isKeywordEnabled(std::string_view keyword) const;
    // Sorted keyword ids.
    const std::vector<int>& keywords() const { return keywords_; }

    const ShaderPropertyBlock& properties() const { return properties_; }
    // Unique per material over the life of the process, so caches keyed by it never confuse two.
    uint64_t serial() const { return serial_; }
    // The variant this material draws with, chosen again only when its keywords, the global
    // keywords or its shader changed.
    uint32_t variantIndex() const;

private:
    const float* numbers(int id) const;

    std::shared_ptr<Shader> shader_;
    ShaderPropertyBlock properties_;
    std::vector<int> keywords_;
    int renderQueue_ = -1;
    uint64_t serial_;
    uint64_t keywordVersion_ = 0;

    mutable uint64_t chosenFor_ = ~0ull;  // keywordVersion_ and the global version it was chosen at
    mutable uint64_t chosenForGlobal_ = ~0ull;
    mutable const Shader* chosenShader_ = nullptr;
    mutable uint32_t chosen_ = 0;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
