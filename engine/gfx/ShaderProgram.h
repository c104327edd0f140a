#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/ShaderSource.h"

namespace engine {

// What a linked program's uniform is, in engine terms.
enum class UniformKind : uint8_t { Float, Vec2, Vec3, Vec4, Int, Mat3, Mat4, Sampler2D, Unsupported };

struct ActiveUniform {
    std::string name;  // without a trailing "[0]"
    int propertyId = -1;
    int location = -1;
    UniformKind kind = UniformKind::Unsupported;
};

// One linked GL program: a pass of a shader compiled with one set of keywords. Main thread, on
// the context that was current when it was built.
class ShaderProgram {
public:
    // Returns the program, or null with `error` set to the compiler's or linker's report,
    // headed by the shader, pass and stage.
    static std::unique_ptr<ShaderProgram> build(const ShaderSource& shader, size_t passIndex,
                                                const std::vector<int>& keywords, std::string& error,
                                                bool instanced = false);
    // Whether a pass can be drawn instanced: its vertex code declares `uniform mat4
    // _ObjectToWorld;` (and `_WorldToObject` the same way, if at all) and nothing else names them,
    // so that they can become per-instance inputs at instanceMatrixLocation and the one after.
    static bool canInstance(const ShaderSource& shader, size_t passIndex);
    static constexpr unsigned instanceMatrixLocation = 4;
    // The text a stage is compiled from: the version line, one #define per keyword, default
    // precisions, then the shared and the stage's code with #line marks so messages carry file lines.
    static std::string composeStage(const ShaderSource& shader, const ShaderStageSource& stage,
                                    const std::vector<int>& keywords);

    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    unsigned id() const { return program_; }
    const std::vector<ActiveUniform>& uniforms() const { return uniforms_; }
    bool instanced() const { return instanced_; }
    // Instanced programs: whether each instance also brings its world-to-object matrix.
    bool readsWorldToObject() const { return readsWorldToObject_; }

private:
    explicit ShaderProgram(unsigned program);
    void readUniforms();

    unsigned program_ = 0;
    uint64_t generation_ = 0;  // of the device it was built on; 0 without one
    bool instanced_ = false;
    bool readsWorldToObject_ = false;
    std::vector<ActiveUniform> uniforms_;
};

}  // namespace engine
