#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/gfx/ShaderSource.h"

namespace engine {

class ShaderVariant;
class Texture;
struct ShaderTexture;

// A shader asset: the passes of a shader file, each compiled on first use once per set of
// keywords the file's keyword sets allow (a variant). Found by name through the engine's shader
// library, which the built-in package and every package a game loads feed.
//
// The statics are the global side of shading: property ids, global properties and global
// keywords, which every draw sees beneath a material's own values. Main thread.
class Shader : public Asset {
public:
    explicit Shader(ShaderSource source);
    ~Shader() override;
    // Throws ShaderError.
    static std::shared_ptr<Shader> fromText(std::string_view text, std::string_view origin);

    const char* typeName() const override { return "Shader"; }

    // The shader of that name, or null: a missing name is logged once.
    static std::shared_ptr<Shader> find(std::string_view name);
    static int propertyToID(std::string_view name);

    static void setGlobalFloat(int id, float value);
    static void setGlobalInt(int id, int value);
    static void setGlobalVector(int id, Vec4 value);
    static void setGlobalColor(int id, Color value);
    static void setGlobalMatrix(int id, const Matrix4x4& value);
    static void setGlobalTexture(int id, ShaderTexture texture);
    static void setGlobalFloat(std::string_view name, float value) {
        setGlobalFloat(propertyToID(name), value);
    }
    static void setGlobalInt(std::string_view name, int value) { setGlobalInt(propertyToID(name), value); }
    static void setGlobalVector(std::string_view name, Vec4 value) {
        setGlobalVector(propertyToID(name), value);
    }
    static void setGlobalColor(std::string_view name, Color value) {
        setGlobalColor(propertyToID(name), value);
    }
    static void setGlobalMatrix(std::string_view name, const Matrix4x4& value) {
        setGlobalMatrix(propertyToID(name), value);
    }
    static void setGlobalTexture(std::string_view name, ShaderTexture texture);
    static float getGlobalFloat(std::string_view name);
    static Vec4 getGlobalVector(std::string_view name);
    static ShaderTexture getGlobalTexture(std::string_view name);
    static void enableKeyword(std::string_view keyword);
    static void disableKeyword(std::string_view keyword);
    static bool isKeywordEnabled(std::string_view keyword);

    const ShaderSource& source() const { return source_; }
    int passCount() const { return static_cast<int>(source_.passes.size()); }
    int renderQueue() const { return source_.renderQueue; }
    // The index of the pass of that name (case-insensitive), or -1.
    int findPass(std::string_view name) const;
    const ShaderPropertyDecl* findProperty(int id) const;

    // The variant that a material with these keywords (sorted keyword ids) draws with, given the
    // global keywords: in each keyword set, the first keyword enabled on the material or
    // globally, else the set's first entry.
    uint32_t selectVariant(const std::vector<int>& materialKeywords) const;
    uint32_t variantCount() const { return static_cast<uint32_t>(source_.variantCount()); }
    // The keywords defined for a variant.
    std::vector<int> variantKeywords(uint32_t variant) const;
    // The compiled variant of a pass, built on first use on the current device; null when it does
    // not compile (the compiler's report is logged once).
    ShaderVariant* variant(int pass, uint32_t variant);
    // The same compiled to draw many instances at once, each with its own matrices; null when the
    // pass cannot (see ShaderProgram::canInstance) or does not compile.
    ShaderVariant* instancedVariant(int pass, uint32_t variant);

private:
    ShaderVariant* build(int pass, uint32_t variant, bool instanced);

    ShaderSource source_;
    uint64_t generation_ = 0;
    // pass * variantCount + variant; then the instanced ones in the same order.
    std::vector<std::unique_ptr<ShaderVariant>> variants_;
    std::vector<uint8_t> failed_;
};

using ShaderPtr = std::shared_ptr<Shader>;

}  // namespace engine
