/*
 * Parses shader text without any GL context and checks the resulting fields, the error messages
 * and the name-to-id tables. One test reads a text that uses many directives and follows it field
 * by field; another feeds short broken texts and expects a ShaderError for each. Ids come from
 * tables shared by the whole process, so tests compare them with a lookup of the same name and not
 * with fixed numbers.
 */
#include <gtest/gtest.h>

#include "engine/gfx/ShaderIds.h"
#include "engine/gfx/ShaderSource.h"

using namespace engine;

namespace {

// Adding or removing a line above the first vertex block shifts the firstLine values expected
// below. The second pass has no state lines on purpose, to show the defaults.
constexpr const char* fullShader = R"(// a comment line
shader "Test/Everything"
queue transparent+5
property _MainTex texture black
property _Color color 1 0.5 0.25 1
property _Cutoff float 0.5  // trailing comment
property _Steps int 3.7
property _Offsets vector 1 2 3 4
property _Proj matrix
property _Tint color
keywords _ FOG_LINEAR FOG_EXP
keywords LIGHTNING_ON
glsl
uniform vec4 _Color;
end
pass "FORWARD"
blend SrcAlpha OneMinusSrcAlpha
ztest Always
zwrite off
cull off
colormask RGB
vertex
in vec3 a_position;
void main() { gl_Position = vec4(a_position, 1.0); }
end
fragment
out vec4 fragColor;
void main() { fragColor = _Color; }
end
pass
vertex
void main() { gl_Position = vec4(0.0); }
end
fragment
out vec4 c;
void main() { c = vec4(1.0); }
end
)";

}  // namespace

TEST(ShaderSource, ReadsEveryDirective) {
    ShaderSource s = ShaderSource::parse(fullShader, "everything.shader");
    EXPECT_EQ(s.name, "Test/Everything");
    // The named queue transparent is 3000, and the +5 is added to it.
    EXPECT_EQ(s.renderQueue, 3005);
    ASSERT_EQ(s.properties.size(), 7u);
    EXPECT_EQ(s.properties[0].type, ShaderPropertyType::Texture);
    EXPECT_EQ(s.properties[0].texture, "black");
    EXPECT_EQ(s.properties[0].id, shaderPropertyId("_MainTex"));
    EXPECT_EQ(s.properties[1].value[1], 0.5f);
    // 3.7 is cut to 3, not rounded to 4.
    EXPECT_EQ(s.properties[3].value[0], 3.0f) << "an int default is truncated";
    EXPECT_EQ(s.properties[4].value[3], 4.0f);
    // Elements 0, 5, 10 and 15 form the diagonal of the 16 values, so 15 must be one and 1 must be
    // zero.
    EXPECT_EQ(s.properties[5].value[15], 1.0f) << "a matrix defaults to identity";
    EXPECT_EQ(s.properties[5].value[1], 0.0f);
    EXPECT_EQ(s.properties[6].value[2], 1.0f) << "a colour defaults to white";

    ASSERT_EQ(s.keywordSets.size(), 2u);
    // The underscore becomes -1, the choice with no keyword of the set enabled.
    EXPECT_EQ(s.keywordSets[0],
              (std::vector<int>{-1, shaderKeywordId("FOG_LINEAR"), shaderKeywordId("FOG_EXP")}));
    EXPECT_EQ(s.keywordSets[1], (std::vector<int>{-1, shaderKeywordId("LIGHTNING_ON")}))
        << "a lone keyword is a switch";
    // Three choices in the first set times two in the second.
    EXPECT_EQ(s.variantCount(), 6u);

    EXPECT_EQ(s.common.code, "uniform vec4 _Color;\n");
    EXPECT_EQ(s.common.firstLine, 14);
    ASSERT_EQ(s.passes.size(), 2u);
    const auto& p = s.passes[0];
    EXPECT_EQ(p.name, "FORWARD");
    EXPECT_TRUE(p.state.blend);
    EXPECT_EQ(p.state.srcBlend, BlendFactor::SrcAlpha);
    EXPECT_EQ(p.state.dstBlend, BlendFactor::OneMinusSrcAlpha);
    EXPECT_EQ(p.state.depthTest, CompareFunction::Always);
    EXPECT_FALSE(p.state.depthWrite);
    EXPECT_EQ(p.state.cull, CullMode::Off);
    // One bit per channel: red, green and blue are set and alpha is left out.
    EXPECT_EQ(p.state.colorMask, 0x7);
    EXPECT_EQ(p.vertex.firstLine, 23);
    // The code is kept verbatim with its newlines, without the fragment and end lines around it.
    EXPECT_EQ(p.fragment.code, "out vec4 fragColor;\nvoid main() { fragColor = _Color; }\n");
    EXPECT_EQ(s.passes[1].state, RenderState{}) << "a pass without state lines takes the defaults";
}

// Each text fails for one reason, and the message has to name the source and, for most cases, the
// line.
TEST(ShaderSource, RejectsBadFilesWithFileAndLine) {
    // A complete, valid pass, so that a case using it fails for its own mistake and not for a
    // missing pass.
    const std::string pass = "pass\nvertex\nvoid main(){}\nend\nfragment\nvoid main(){}\nend\n";
    struct Case {
        std::string text;
        std::string message;
    };
    // The queue cases include nan, inf and 2000000000+2000000000, whose sum does not fit a 32-bit
    // int, so the range has to be tested before the value is narrowed. A pass lacking a block is
    // reported at its own pass line, though that is noticed only at the next pass or the end. In
    // the last case four sets of four words give 256 variants and the fifth set doubles that to
    // 512, over the limit.
    const Case cases[] = {
        {"", "shader 'f': no shader line names the shader"},
        {"shader \"A\"\n", "no pass"},
        {"shader \"\"\n" + pass, "line 1: the shader name is empty"},
        {"shader \"A\"\nshader \"B\"\n", "line 2: a second shader line"},
        {"shader \"A\"\nfrobnicate\n", "line 2: unknown directive 'frobnicate'"},
        {"shader \"A\"\nqueue sometime\n", "line 2: unknown queue 'sometime' (one of: background, geometry"},
        {"shader \"A\"\nqueue 9000\n", "the queue must lie within 0..5000"},
        {"shader \"A\"\nqueue 1e30\n", "line 2: the queue must lie within 0..5000"},
        {"shader \"A\"\nqueue -1e30\n", "line 2: the queue must lie within 0..5000"},
        {"shader \"A\"\nqueue nan\n", "line 2: the queue must lie within 0..5000"},
        {"shader \"A\"\nqueue inf\n", "line 2: the queue must lie within 0..5000"},
        {"shader \"A\"\nqueue geometry+1e30\n", "line 2: the queue must lie within 0..5000"},
        {"shader \"A\"\nqueue geometry-nan\n", "line 2: the queue must lie within 0..5000"},
        {"shader \"A\"\nqueue 2000000000+2000000000\n", "line 2: the queue must lie within 0..5000"},
        {"shader \"A\"\nproperty _I int 1e30\n", "line 2: '1e30' is out of range for an int"},
        {"shader \"A\"\nproperty _I int -inf\n", "line 2: '-inf' is out of range for an int"},
        {"shader \"A\"\nproperty _I int nan\n", "line 2: 'nan' is out of range for an int"},
        {"shader \"A\"\nproperty 1x float\n", "'1x' is not a GLSL name"},
        {"shader \"A\"\nproperty _A float 1\nproperty _A float 2\n",
         "line 3: property '_A' is declared twice"},
        {"shader \"A\"\nproperty _A colour\n", "unknown property type 'colour'"},
        {"shader \"A\"\nproperty _A vector 1 2\n", "a vector default takes 4 numbers"},
        {"shader \"A\"\nproperty _A float x\n", "'x' is not a number"},
        {"shader \"A\"\nproperty _T texture pink\n", "unknown default texture 'pink'"},
        {"shader \"A\"\nkeywords A B\nkeywords B\n", "line 3: keyword 'B' is in two sets"},
        {"shader \"A\"\nkeywords A A\n", "'A' is twice in this set"},
        {"shader \"A\"\nkeywords A-B\n", "'A-B' is not a keyword name"},
        {"shader \"A\"\nblend on\n", "line 2: blend belongs inside a pass"},
        {"shader \"A\"\npass\nblend One\n", "expected: blend off | blend <source factor>"},
        {"shader \"A\"\npass\nblend One Two\n", "unknown blend factor 'Two'"},
        {"shader \"A\"\npass\nztest sometimes\n", "unknown depth function 'sometimes'"},
        {"shader \"A\"\npass\nzwrite maybe\n", "expected: zwrite on|off"},
        {"shader \"A\"\npass\ncolormask RGBX\n", "colormask <some of RGBA"},
        {"shader \"A\"\nvertex\n", "vertex code belongs inside a pass"},
        {"shader \"A\"\npass\nvertex\nvoid main(){}\n", "line 3: the block opened here has no end line"},
        {"shader \"A\"\npass\nvertex\n#version 300 es\nend\n", "line 4: the engine writes the #version line"},
        {"shader \"A\"\npass\nvertex\n\nend\n", "the vertex block is empty"},
        {"shader \"A\"\npass\nfragment\nvoid main(){}\nend\n", "line 2: the pass has no vertex block"},
        {"shader \"A\"\npass\nvertex\nx\nend\npass\n", "line 2: the pass has no fragment block"},
        {"shader \"A\"\n" + pass + "glsl\nx\nend\n", "shared glsl belongs before the first pass"},
        {"shader \"A\nx\n", "line 1: a quote is not closed"},
        {"shader \"A\"\nkeywords A B C D\nkeywords E F G H\nkeywords I J K L\nkeywords M N O P\nkeywords Q "
         "R\n",
         "more than 256 variants"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ShaderSource::parse(c.text, "f");
            // Reached only when parse did not throw. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "parsed";
        } catch (const ShaderError& e) {
            // Matched as a part of the message, so a case can leave out the source name or the
            // line.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // The name handed to parse is used here even where the text names its shader "A".
            EXPECT_TRUE(std::string(e.what()).starts_with("shader 'f'")) << e.what();
        }
    }
}

TEST(ShaderIds, NamesMapToStableDenseIds) {
    int a = shaderPropertyId("_IdTestA");
    int b = shaderPropertyId("_IdTestB");
    EXPECT_NE(a, b);
    // Asking again must return the first id, not register the name a second time.
    EXPECT_EQ(shaderPropertyId("_IdTestA"), a);
    EXPECT_EQ(shaderPropertyName(b), "_IdTestB");
    // Ids are handed out densely from zero, so each one is below the count and can serve as an
    // index.
    EXPECT_LT(b, shaderPropertyCount());
    EXPECT_THROW(shaderPropertyName(-1), std::out_of_range);
    // Keywords have their own space.
    int k = shaderKeywordId("_IdTestA");
    // The same text was registered as a property above. The keyword table must still resolve it on
    // its own, so the two ids need not be equal and are not compared.
    EXPECT_EQ(shaderKeywordName(k), "_IdTestA");
    EXPECT_EQ(shaderKeywordId("_IdTestA"), k);
}
