/*
 * Checks how a material resolves what a draw would read: property values, texture scale and
 * offset, render queue, passes and the shader variant picked by keywords. One small shader text
 * declares what the tests look up, and they compare the answers before and after values are set on
 * the material, on a copy of it or globally. Global properties and keywords live in state shared
 * by the whole process, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/ShaderGlobals.h"
#include "engine/gfx/ShaderIds.h"
#include "engine/gfx/Texture.h"

using namespace engine;

namespace {

// The two keyword lines are independent sets: the first offers none, FOG_LINEAR or FOG_EXP, the
// second SPARKLE on or off. Keyword order within a set and the order of the sets both matter to
// the variant expectations below.
constexpr const char* shaderText = R"(shader "Test/Material"
queue geometry
property _Color color 0.5 0.5 0.5 1
property _Glow float 2
property _MainTex texture gray
keywords _ FOG_LINEAR FOG_EXP
keywords SPARKLE
pass "First"
vertex
void main() { gl_Position = vec4(0.0); }
end
fragment
out vec4 c;
void main() { c = vec4(1.0); }
end
pass "Second"
vertex
void main() { gl_Position = vec4(0.0); }
end
fragment
out vec4 c;
void main() { c = vec4(1.0); }
end
)";

class MaterialTest : public ::testing::Test {
protected:
    // Runs after the shader member has been built, so the reset must leave an already parsed
    // shader usable.
    void SetUp() override { ShaderGlobals::instance().reset(); }
    void TearDown() override { ShaderGlobals::instance().reset(); }
    std::shared_ptr<Shader> shader = Shader::fromText(shaderText, "material.shader");
};

}  // namespace

TEST_F(MaterialTest, GettersAnswerOwnValueThenShaderDefault) {
    Material m(shader);
    int glow = Shader::propertyToID("_Glow");
    EXPECT_EQ(m.name(), "Test/Material");
    EXPECT_EQ(m.getFloat(glow), 2.0f);
    EXPECT_EQ(m.color(), (Color{0.5f, 0.5f, 0.5f, 1}));
    // Reading a property that neither the material nor the shader has gives zero instead of
    // failing; hasProperty is what tells it apart from a real zero.
    EXPECT_EQ(m.getFloat(Shader::propertyToID("_Undeclared")), 0.0f);
    EXPECT_TRUE(m.hasProperty(glow));
    EXPECT_FALSE(m.hasProperty(Shader::propertyToID("_Undeclared")));
    m.setFloat(glow, 7);
    m.setColor({1, 0, 0, 1});
    EXPECT_EQ(m.getFloat(glow), 7.0f);
    EXPECT_EQ(m.color(), (Color{1, 0, 0, 1}));

    int mainTex = Shader::propertyToID("_MainTex");
    EXPECT_EQ(m.getTextureScale(mainTex), (Vec2{1, 1}));
    m.setTextureOffset(mainTex, {0.25f, 0.5f});
    m.setTextureScale(mainTex, {2, 3});
    EXPECT_EQ(m.getTextureScale(mainTex), (Vec2{2, 3}));
    EXPECT_EQ(m.getTextureOffset(mainTex), (Vec2{0.25f, 0.5f}));
    EXPECT_EQ(m.getVector(Shader::propertyToID("_MainTex_ST")), (Vec4{2, 3, 0.25f, 0.5f}))
        << "scale and offset are the vector shaders read";
    auto texture = std::make_shared<Texture>(2, 2);
    m.setMainTexture(texture);
    EXPECT_EQ(m.mainTexture(), texture);

    // Copied after the setters ran, so the copy starts with glow 7 rather than the default 2, yet
    // has its own identity. Changing its queue to 3100 must leave the source at 2000, the value
    // that comes from the shader's geometry queue.
    Material copy(m);
    EXPECT_NE(copy.serial(), m.serial());
    EXPECT_NE(copy.instanceId(), m.instanceId());
    EXPECT_EQ(copy.getFloat(glow), 7.0f);
    EXPECT_EQ(copy.renderQueue(), 2000);
    copy.setRenderQueue(3100);
    EXPECT_EQ(copy.renderQueue(), 3100);
    EXPECT_EQ(m.renderQueue(), 2000);
    EXPECT_EQ(m.passCount(), 2);
    // Pass lookup ignores case: "second" finds "Second" at index 1, and an unknown name gives -1.
    EXPECT_EQ(shader->findPass("second"), 1);
    EXPECT_EQ(shader->findPass("third"), -1);
}

TEST_F(MaterialTest, VariantFollowsMaterialThenGlobalKeywordsPerSet) {
    Material m(shader);
    struct Case {
        std::vector<std::string> material, global;
        std::vector<std::string> defined;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{"FOG_EXP"}, {}, {"FOG_EXP"}},
        {{}, {"FOG_LINEAR"}, {"FOG_LINEAR"}},
        // In a set, the first of its keywords that is on anywhere wins.
        {{"FOG_EXP"}, {"FOG_LINEAR"}, {"FOG_LINEAR"}},
        {{"SPARKLE"}, {"FOG_EXP"}, {"FOG_EXP", "SPARKLE"}},
        {{"NOT_IN_THE_SHADER"}, {"SPARKLE"}, {"SPARKLE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.material) + " / " + ::testing::PrintToString(c.global));
        // The material and the global keywords outlive each row, so all four are switched off
        // first. Otherwise FOG_LINEAR from the third row would still be on in the fifth and win
        // over the expected FOG_EXP.
        for (const char* k : {"FOG_LINEAR", "FOG_EXP", "SPARKLE", "NOT_IN_THE_SHADER"}) {
            m.disableKeyword(k);
            Shader::disableKeyword(k);
        }
        for (const auto& k : c.material) m.enableKeyword(k);
        for (const auto& k : c.global) Shader::enableKeyword(k);
        std::vector<std::string> defined;
        // The comparison is order-sensitive: keywords come out in the order of the shader's sets,
        // so FOG_EXP precedes SPARKLE even when SPARKLE is the material's own.
        for (int k : shader->variantKeywords(m.variantIndex())) defined.push_back(shaderKeywordName(k));
        EXPECT_EQ(defined, c.defined);
        // A keyword the shader doesn't declare still reads as enabled, although it has no effect
        // on the variant.
        for (const auto& k : c.material) EXPECT_TRUE(m.isKeywordEnabled(k));
        for (const auto& k : c.global) EXPECT_TRUE(Shader::isKeywordEnabled(k));
    }
    // Three fog choices times two sparkle states.
    EXPECT_EQ(shader->variantCount(), 6u);
}

TEST_F(MaterialTest, GlobalPropertiesAreReadBackByName) {
    Shader::setGlobalFloat("_FogStart", 12);
    Shader::setGlobalVector("_SunDir", {1, 0, -1, 0});
    auto texture = std::make_shared<Texture>(1, 1);
    Shader::setGlobalTexture("_PigmentMap", texture);
    EXPECT_EQ(Shader::getGlobalFloat("_FogStart"), 12.0f);
    EXPECT_EQ(Shader::getGlobalVector("_SunDir"), (Vec4{1, 0, -1, 0}));
    EXPECT_EQ(Shader::getGlobalTexture("_PigmentMap"), texture);
    EXPECT_EQ(Shader::getGlobalFloat("_NeverSet"), 0.0f);

    // Either kind of texture, given as its common base, keeps its kind.
    std::shared_ptr<TextureBase> target = std::make_shared<RenderTexture>(8, 4);
    Shader::setGlobalTexture("_Target", target);
    EXPECT_EQ(Shader::getGlobalTexture("_Target").renderTexture, target);
    EXPECT_EQ(Shader::getGlobalTexture("_Target").base(), target);
    EXPECT_EQ(Shader::getGlobalTexture("_Target").width(), 8);
    // Reuses the name that held a render texture: the new value must replace it entirely, leaving
    // no render texture behind.
    Shader::setGlobalTexture("_Target", std::shared_ptr<TextureBase>(texture));
    EXPECT_EQ(Shader::getGlobalTexture("_Target").texture, texture);
    EXPECT_FALSE(Shader::getGlobalTexture("_Target").renderTexture);
}
