#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/RenderState.h"

namespace engine {

// A shader file that cannot be read: what() names the file and the line.
class ShaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ShaderPropertyType : uint8_t { Float, Int, Vector, Color, Matrix, Texture };

const char* shaderPropertyTypeName(ShaderPropertyType type);

// A declared property and its default. Numbers are kept as floats (an int as its value, a
// vector or colour in the first four, a matrix column by column); a texture's default names a
// built-in texture: "white", "black", "gray" or "bump".
struct ShaderPropertyDecl {
    std::string name;
    int id = -1;
    ShaderPropertyType type = ShaderPropertyType::Float;
    std::array<float, 16> value{};
    std::string texture;
};

struct ShaderStageSource {
    std::string code;
    int firstLine = 0;  // line of the file where the code starts, for the compiler's messages
};

struct ShaderPassSource {
    std::string name;
    RenderState state;
    ShaderStageSource vertex;
    ShaderStageSource fragment;
};

// One shader file, read but not compiled: see docs/shaders.md for the format.
struct ShaderSource {
    std::string name;
    int renderQueue = 2000;
    std::vector<ShaderPropertyDecl> properties;
    // Each set lists keyword ids; -1 stands for "none of them" (written "_").
    std::vector<std::vector<int>> keywordSets;
    ShaderStageSource common;
    std::vector<ShaderPassSource> passes;

    // `origin` names the text in errors (a file path or an entry name). Throws ShaderError.
    static ShaderSource parse(std::string_view text, std::string_view origin);
    // How many variants the keyword sets allow: the product of the sets' sizes.
    size_t variantCount() const;
};

}  // namespace engine
