/*
 * Builds a linked GL program for one pass and reads back its uniforms. build composes the text of
 * both stages, compiles and links them, and wraps the result; for instancing it first checks
 * canInstance and then rewrites the matrix uniforms of the vertex code into inputs. Fixed
 * attribute locations let the programs share vertex arrays. A program remembers the generation of
 * its device, so that its destructor does not delete a name that now belongs to a later context.
 */
#include "engine/gfx/ShaderProgram.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <iterator>
#include <regex>

#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/ShaderIds.h"

namespace engine {

namespace {

// The vertex inputs every mesh feeds, at the locations the device's vertex arrays use.
constexpr const char* attributeNames[] = {"a_position", "a_normal", "a_uv", "a_color"};

// The length GL reports counts the closing null, which the loop at the end strips together with
// trailing newlines.
std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// Returns 0 on failure, a name GL never gives to a shader, with the report in log. On success the
// caller has to delete the shader.
GLuint compile(GLenum type, const std::string& text, std::string& log) {
    GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    log = infoLog(shader, false);
    glDeleteShader(shader);
    return 0;
}

// The order matters: the index also picks the pattern in matrixDeclaration and the input location,
// and index 0 is the matrix that canInstance requires.
const char* const instanceMatrices[] = {"_ObjectToWorld", "_WorldToObject"};

const std::regex& matrixDeclaration(size_t which) {
    static const std::regex patterns[] = {
        std::regex(R"(\buniform\s+(highp\s+)?mat4\s+_ObjectToWorld\s*;)"),
        std::regex(R"(\buniform\s+(highp\s+)?mat4\s+_WorldToObject\s*;)"),
    };
    return patterns[which];
}

// The word boundaries keep longer names out: _ObjectToWorldOld does not count as _ObjectToWorld.
size_t countOf(const std::string& text, const std::string& word) {
    const std::regex pattern("\\b" + word + "\\b");
    return static_cast<size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// The vertex code with the matrix uniforms turned into per-instance inputs.
ShaderStageSource instancedVertex(const ShaderStageSource& vertex) {
    // Works on a copy, so the source stays usable for plain builds; firstLine comes along for the
    // #line mark.
    ShaderStageSource out = vertex;
    for (size_t i = 0; i < std::size(instanceMatrices); ++i)
        out.code = std::regex_replace(out.code, matrixDeclaration(i),
                                      "in mat4 " + std::string(instanceMatrices[i]) + ";");
    return out;
}

UniformKind kindOf(GLenum type) {
    switch (type) {
        case GL_FLOAT:
            return UniformKind::Float;
        case GL_FLOAT_VEC2:
            return UniformKind::Vec2;
        case GL_FLOAT_VEC3:
            return UniformKind::Vec3;
        case GL_FLOAT_VEC4:
            return UniformKind::Vec4;
        case GL_INT:
        case GL_BOOL:
            return UniformKind::Int;
        case GL_FLOAT_MAT3:
            return UniformKind::Mat3;
        case GL_FLOAT_MAT4:
            return UniformKind::Mat4;
        case GL_SAMPLER_2D:
            return UniformKind::Sampler2D;
        default:
            return UniformKind::Unsupported;
    }
}

}  // namespace

std::string ShaderProgram::composeStage(const ShaderSource& shader, const ShaderStageSource& stage,
                                        const std::vector<int>& keywords) {
    // GLSL wants the version line first. The defines follow it directly, so that conditionals in
    // the shared and the stage code see them.
    std::string text = "#version 300 es\n";
    for (int k : keywords) text += "#define " + shaderKeywordName(k) + " 1\n";
    // Declared first so that a shader's own precision statements override them.
    text += "precision highp float;\nprecision highp int;\n";
    if (!shader.common.code.empty()) {
        text += "#line " + std::to_string(shader.common.firstLine) + "\n";
        text += shader.common.code;
    }
    text += "#line " + std::to_string(stage.firstLine) + "\n";
    text += stage.code;
    return text;
}

// Works on the text alone, so a mention in a comment counts as well. A vertex stage that declares
// _ObjectToWorld once and leaves out _WorldToObject can pass; one that declares neither fails at
// index 0.
bool ShaderProgram::canInstance(const ShaderSource& shader, size_t passIndex) {
    if (passIndex >= shader.passes.size()) return false;
    const ShaderPassSource& pass = shader.passes[passIndex];
    for (size_t i = 0; i < std::size(instanceMatrices); ++i) {
        const std::string name = instanceMatrices[i];
        const auto& vertex = pass.vertex.code;
        size_t declared = static_cast<size_t>(
            std::distance(std::sregex_iterator(vertex.begin(), vertex.end(), matrixDeclaration(i)),
                          std::sregex_iterator()));
        if (i == 0 && declared != 1) return false;
        // The shared code goes into both stages without being rewritten, and a fragment stage has
        // no per-instance inputs, so code using a matrix in either place would not compile.
        if (declared > 1 || countOf(shader.common.code, name) || countOf(pass.fragment.code, name))
            return false;
    }
    return true;
}

std::unique_ptr<ShaderProgram> ShaderProgram::build(const ShaderSource& shader, size_t passIndex,
                                                    const std::vector<int>& keywords, std::string& error,
                                                    bool instanced) {
    const ShaderPassSource& pass = shader.passes.at(passIndex);
    std::string where = "shader '" + shader.name + "' pass " + std::to_string(passIndex);
    if (!pass.name.empty()) where += " (" + pass.name + ")";
    if (instanced) where += " instanced";
    if (instanced && !canInstance(shader, passIndex)) {
        error = where + ": its vertex code does not declare its matrices as instancing needs";
        return nullptr;
    }
    std::string log;
    GLuint vertex =
        compile(GL_VERTEX_SHADER,
                composeStage(shader, instanced ? instancedVertex(pass.vertex) : pass.vertex, keywords), log);
    if (!vertex) {
        error = where + ": the vertex code does not compile: " + log;
        return nullptr;
    }
    GLuint fragment = compile(GL_FRAGMENT_SHADER, composeStage(shader, pass.fragment, keywords), log);
    if (!fragment) {
        // Nothing owns the vertex shader yet, so this early return has to delete it.
        glDeleteShader(vertex);
        error = where + ": the fragment code does not compile: " + log;
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Bound locations take effect at the next link, so this must come before glLinkProgram.
    for (GLuint i = 0; i < std::size(attributeNames); ++i)
        glBindAttribLocation(program, i, attributeNames[i]);
    if (instanced) {
        // A mat4 input fills four locations, one per column: _ObjectToWorld takes 4 to 7 and
        // _WorldToObject 8 to 11.
        for (GLuint i = 0; i < std::size(instanceMatrices); ++i)
            glBindAttribLocation(program, instanceMatrixLocation + 4 * i, instanceMatrices[i]);
    }
    glLinkProgram(program);
    // A linked program no longer needs its shader objects; once detached, they are freed when they
    // are deleted.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The report is read before the program is deleted, since it goes with the program.
        error = where + ": the program does not link: " + infoLog(program, true);
        glDeleteProgram(program);
        return nullptr;
    }
    std::unique_ptr<ShaderProgram> built(new ShaderProgram(program));
    built->instanced_ = instanced;
    // An input that is missing, or that the linker removed as unused, has location -1.
    built->readsWorldToObject_ = instanced && glGetAttribLocation(program, instanceMatrices[1]) >= 0;
    built->readUniforms();
    return built;
}

ShaderProgram::ShaderProgram(unsigned program) : program_(program) {
    if (GraphicsDevice* device = GraphicsDevice::current()) generation_ = device->generation();
}

ShaderProgram::~ShaderProgram() {
    GraphicsDevice* device = GraphicsDevice::current();
    // Made without a device, so there is no generation to compare and the name is deleted in
    // whatever context is current.
    if (generation_ == 0) {
        glDeleteProgram(program_);
    } else if (device && device->generation() == generation_) {
        // GL may give the number to a later program, so the device is told before it is freed.
        device->forgetProgram(program_);
        glDeleteProgram(program_);
    }
    // Otherwise the context that made it is gone, and the name with it.
}

void ShaderProgram::readUniforms() {
    GLint count = 0, longest = 0;
    glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::string buffer(static_cast<size_t>(std::max(longest, 1)), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program_, static_cast<GLuint>(i), longest, &length, &size, &type, buffer.data());
        std::string name(buffer.data(), static_cast<size_t>(length));
        if (name.starts_with("gl_")) continue;
        // Members of uniform blocks have no location; the engine sets plain uniforms only.
        GLint location = glGetUniformLocation(program_, name.c_str());
        if (location < 0) continue;
        // An array is reported as, say, _Weights[0] and stored as _Weights, with the location of
        // its first element.
        if (name.ends_with("[0]")) name.resize(name.size() - 3);
        ActiveUniform u;
        // The id is looked up before the name is moved away.
        u.propertyId = shaderPropertyId(name);
        u.name = std::move(name);
        u.location = location;
        u.kind = kindOf(type);
        uniforms_.push_back(std::move(u));
    }
}

}  // namespace engine
