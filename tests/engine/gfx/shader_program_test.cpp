/*
 * Compiles and links shader passes on a headless GL context and inspects the resulting programs,
 * or the error text when building fails. Text goes through ShaderSource::parse first, then
 * ShaderProgram::build takes a pass index and the enabled keyword ids. The composed stage text is
 * checked too, because its #line entries are what let a driver message point into the shader file.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/gfx/ShaderIds.h"
#include "engine/gfx/ShaderProgram.h"
#include "engine/gfx/gl/GlContext.h"

using namespace engine;

namespace {

constexpr const char* shaderText = R"(shader "Test/Program"
keywords _ RED
glsl
uniform vec4 _Color;
end
pass
vertex
in vec3 a_position;
in vec2 a_uv;
uniform mat4 _ObjectToWorld;
out vec2 uv;
void main() { uv = a_uv; gl_Position = _ObjectToWorld * vec4(a_position, 1.0); }
end
fragment
in vec2 uv;
uniform sampler2D _MainTex;
uniform float _Weights[3];
out vec4 fragColor;
void main() {
#ifdef RED
    fragColor = vec4(1.0, 0.0, 0.0, 1.0) * _Weights[2];
#else
    fragColor = texture(_MainTex, uv) * _Color;
#endif
}
end
)";

class ShaderProgramTest : public ::testing::Test {
protected:
    // Created with the fixture, since compiling and linking need a GL context before the test body
    // runs.
    std::unique_ptr<gl::GlContext> context = gl::createHeadlessContext();
};

// Sorted because GL promises no order for the uniforms of a program.
std::vector<std::string> uniformNames(const ShaderProgram& p) {
    std::vector<std::string> names;
    for (const auto& u : p.uniforms()) names.push_back(u.name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(ShaderProgramTest, KeywordsBecomeDefinesAndUniformsCarryPropertyIds) {
    ShaderSource source = ShaderSource::parse(shaderText, "program.shader");
    std::string error;
    auto plain = ShaderProgram::build(source, 0, {}, error);
    ASSERT_TRUE(plain) << error;
    // Only uniforms the variant really uses are listed. _Weights is declared here too, but only
    // the RED branch reads it.
    EXPECT_EQ(uniformNames(*plain), (std::vector<std::string>{"_Color", "_MainTex", "_ObjectToWorld"}));
    auto red = ShaderProgram::build(source, 0, {shaderKeywordId("RED")}, error);
    ASSERT_TRUE(red) << error;
    EXPECT_EQ(uniformNames(*red), (std::vector<std::string>{"_ObjectToWorld", "_Weights"}))
        << "an array is named without its [0]";
    for (const auto& u : red->uniforms()) {
        EXPECT_EQ(u.propertyId, shaderPropertyId(u.name));
        EXPECT_GE(u.location, 0);
    }
    EXPECT_NE(plain->id(), red->id());
    std::string text =
        ShaderProgram::composeStage(source, source.passes[0].fragment, {shaderKeywordId("RED")});
    // GLSL requires #version to come before everything else, so the keyword defines can only
    // follow it.
    EXPECT_TRUE(text.starts_with("#version 300 es\n#define RED 1\n")) << text;
    EXPECT_NE(text.find("#line 4\nuniform vec4 _Color;"), std::string::npos) << text;
    // Each block restarts the line count at its own place in the file, whatever was put in front
    // of it.
    EXPECT_NE(text.find("#line 15\nin vec2 uv;"), std::string::npos) << text;
}

TEST_F(ShaderProgramTest, BrokenCodeReportsShaderPassStageAndFileLine) {
    struct Case {
        const char* text;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"shader \"Bad/Vertex\"\npass \"P\"\nvertex\nvoid main() { gl_Position = nope; }\nend\nfragment\nout "
         "vec4 c;\n"
         "void main() { c = vec4(1.0); }\nend\n",
         {"shader 'Bad/Vertex' pass 0 (P): the vertex code does not compile", "0:4"}},
        {"shader \"Bad/Fragment\"\npass\nvertex\nvoid main() { gl_Position = vec4(0.0); "
         "}\nend\nfragment\nout vec4 c;\n"
         "\nvoid main() { c = undefinedThing; }\nend\n",
         {"shader 'Bad/Fragment' pass 0: the fragment code does not compile", "0:9"}},
        {"shader \"Bad/Link\"\npass\nvertex\nout vec3 v;\nvoid main() { v = vec3(1.0); gl_Position = "
         "vec4(0.0); }\nend\n"
         "fragment\nin vec4 v;\nout vec4 c;\nvoid main() { c = v; }\nend\n",
         {"shader 'Bad/Link' pass 0: the program does not link"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ShaderSource source = ShaderSource::parse(c.text, "bad");
        std::string error;
        EXPECT_FALSE(ShaderProgram::build(source, 0, {}, error));
        // The driver words its own part of the message, so only the engine's prefix and the
        // position are matched.
        for (const auto& part : c.parts) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
}
