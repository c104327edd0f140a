/*
 * Renders through small shaders into the frame and compares single pixels, so shader lookup,
 * variant choice, uniform values and blits are checked by what ends up on screen. Tests put their
 * GLSL into blitShader, wrap the result in a Material, draw with Graphics::blit and read back with
 * pixel. A null destination means the frame, which is where pixel looks. Global shader values,
 * global keywords and the frame state lie outside the material, so the order of changes and draws
 * within a test decides what each draw sees.
 */
#include <gtest/gtest.h>

#include "ShaderTestKit.h"
#include "engine/core/Engine.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/ShaderLibrary.h"

using namespace engine;

namespace {

// Alpha is 255 throughout because the comparisons cover all four channels, and the shaders
// compared with these write alpha 1.
constexpr Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
// The colour a draw leaves when its material has no usable shader. The ordinary expectations here
// avoid it, so an error draw cannot pass for a correct one.
constexpr Color32 magenta{255, 0, 255, 255};

}  // namespace

TEST_F(ShaderDrawTest, BlitThroughAMaterialInvertsTheSource) {
    // The arguments are the shader's name, its directive lines, its GLSL declarations and the body
    // of the fragment main, which can use v_uv and fragColor.
    auto invert =
        blitShader("Test/Invert", "property _MainTex texture white\n", "uniform sampler2D _MainTex;",
                   "vec4 c = texture(_MainTex, v_uv); fragColor = vec4(1.0 - c.rgb, 1.0);");
    Material material(invert);
    // Left column red, right column blue: the inverse is cyan on the left, yellow on the right.
    auto source = std::make_shared<Texture>(2, 1, std::vector<Color32>{red, blue});
    Graphics::blit(source, nullptr, &material);
    // Red (255, 0, 0) turns into 255 minus each channel, (0, 255, 255). The two pixels lie well to
    // either side of the seam between the texels.
    EXPECT_EQ(pixel(0, 4), (Color32{0, 255, 255, 255}));
    EXPECT_EQ(pixel(7, 4), (Color32{255, 255, 0, 255}));
    EXPECT_EQ(material.mainTexture(), source) << "the source is the material's _MainTex";
}

// A variant is picked from the keywords of the material and the global ones together. Each enabled
// keyword adds one channel, so the colour tells which variant ran.
TEST_F(ShaderDrawTest, KeywordsSelectTheVariant) {
    // The first set offers none, RED or GREEN; the second, a lone word, is off or on. That makes 3
    // * 2 = 6 variants.
    auto shader = blitShader("Test/Keywords", "keywords _ RED GREEN\nkeywords BLUE\n", "",
                             "fragColor = vec4(0.0, 0.0, 0.0, 1.0);\n"
                             "#ifdef RED\nfragColor.r = 1.0;\n#endif\n"
                             "#ifdef GREEN\nfragColor.g = 1.0;\n#endif\n"
                             "#ifdef BLUE\nfragColor.b = 1.0;\n#endif");
    Material material(shader);
    struct Case {
        std::vector<const char*> own, global;
        Color32 expected;
    };
    // GREEN with BLUE is expected to give (0, 255, 255) whether BLUE comes from the material or
    // from the global side.
    const Case cases[] = {
        {{}, {}, {0, 0, 0, 255}},
        {{"GREEN"}, {}, green},
        {{}, {"RED"}, red},
        {{"GREEN", "BLUE"}, {}, {0, 255, 255, 255}},
        {{"GREEN"}, {"BLUE"}, {0, 255, 255, 255}},
        {{}, {}, {0, 0, 0, 255}},  // switching back finds the first variant again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.own) + " / " + ::testing::PrintToString(c.global));
        // Both sides are cleared first, since keywords stay enabled until disabled and the global
        // ones would carry over into the next case. The last case enables nothing, so the loop
        // also ends with these global keywords off.
        for (const char* k : {"RED", "GREEN", "BLUE"}) {
            material.disableKeyword(k);
            Shader::disableKeyword(k);
        }
        for (const char* k : c.own) material.enableKeyword(k);
        for (const char* k : c.global) Shader::enableKeyword(k);
        Graphics::blit(nullptr, nullptr, &material);
        EXPECT_EQ(pixel(3, 3), c.expected);
    }
}

// A uniform takes the material's own value if there is one, then the global, then the property
// default, and zero when none of these exists. _Extra and _Scale have no property line, so they
// start at zero.
TEST_F(ShaderDrawTest, MaterialValuesOverGlobalsOverShaderDefaults) {
    auto shader = blitShader("Test/Tint", "property _Tint color 0 1 0 1\n",
                             "uniform vec4 _Tint;\nuniform vec4 _Extra;\nuniform float _Scale;",
                             "fragColor = vec4(_Tint.rgb * _Scale + _Extra.rgb, 1.0);");
    Material material(shader);
    // Shares the shader but never gets values of its own, so it shows whether a value set on the
    // first material leaks.
    Material other(shader);
    struct Step {
        const char* what;
        std::function<void()> change;
        Material* drawn;
        Color32 expected;
    };
    // The steps build on each other and cannot be reordered: every change stays in force. By the
    // sixth step the material has tint red, scale 1 and extra green, giving (255, 255, 0), while
    // the other has the global blue plus green. In the last step scale 0 removes the red and
    // leaves only the green of _Extra.
    const Step steps[] = {
        {"nothing set: the default, and zero for undeclared values", [] {}, &material, {0, 0, 0, 255}},
        {"a global scale", [] { Shader::setGlobalFloat("_Scale", 1); }, &material, green},
        {"a global tint over the default",
         [] {
             Shader::setGlobalColor("_Tint", {0, 0, 1, 1});
         },
         &material, blue},
        {"the material's own over the global",
         [&] {
             material.setColor(Shader::propertyToID("_Tint"), {1, 0, 0, 1});
         },
         &material, red},
        {"another material still sees the global", [] {}, &other, blue},
        {"a global change reaches both",
         [] {
             Shader::setGlobalVector("_Extra", {0, 1, 0, 0});
         },
         &material,
         {255, 255, 0, 255}},
        {"and the other", [] {}, &other, {0, 255, 255, 255}},
        {"the material's own float over the global",
         [&] { material.setFloat(Shader::propertyToID("_Scale"), 0); }, &material, green},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // The change comes after the material was created and often after it was drawn, so a draw
        // has to look values up afresh rather than keep those of the draw before.
        s.change();
        Graphics::blit(nullptr, nullptr, s.drawn);
        EXPECT_EQ(pixel(1, 6), s.expected);
    }
}

TEST_F(ShaderDrawTest, MissingAndBrokenShadersDrawMagentaAndAreReportedOnce) {
    Engine engine(EngineOptions::manual());
    std::vector<std::string> messages;
    engine.log().subscribeThreaded(
        [&](const std::string& m, const std::string&, LogType) { messages.push_back(m); });

    EXPECT_EQ(Shader::find("Test/NoSuchShader"), nullptr);
    // The second lookup fails as well but must add no message; the count below stays at one.
    EXPECT_EQ(Shader::find("Test/NoSuchShader"), nullptr);
    // Has to be an ASSERT, because the next line indexes the vector.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("'Test/NoSuchShader'"), std::string::npos) << messages[0];

    // A material can be made from a null shader; the failure shows only when it draws.
    Material missing(Shader::find("Test/NoSuchShader"));
    // The counter runs on across draws, so only the difference is compared.
    uint64_t before = Graphics::counters().errorDraws;
    Graphics::blit(nullptr, nullptr, &missing);
    EXPECT_EQ(pixel(4, 4), magenta);
    EXPECT_EQ(Graphics::counters().errorDraws, before + 1);

    // Wipes the magenta of the previous draw, so that the next magenta can only come from the
    // broken shader.
    device->clear(true, true, {0, 0, 0, 1});
    auto broken = blitShader("Test/Broken", "", "", "fragColor = notDeclared;");
    Material brokenMaterial(broken);
    Graphics::blit(nullptr, nullptr, &brokenMaterial);
    // Drawn twice on purpose: the second draw must not add another report.
    Graphics::blit(nullptr, nullptr, &brokenMaterial);
    EXPECT_EQ(pixel(4, 4), magenta);
    ASSERT_EQ(messages.size(), 2u) << "a shader that does not compile is reported once";
    EXPECT_NE(messages[1].find("shader 'Test/Broken' pass 0: the fragment code does not compile"),
              std::string::npos)
        << messages[1];
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(ShaderDrawTest, BlitChainsBetweenPooledTemporariesAndCopiesWithoutAMaterial) {
    auto shader =
        blitShader("Test/AddRed", "property _MainTex texture white\n", "uniform sampler2D _MainTex;",
                   "fragColor = texture(_MainTex, v_uv) + vec4(0.25, 0.0, 0.0, 0.0);");
    Material addRed(shader);
    // Both temporaries share one descriptor. They are held at the same time, so the pool has to
    // hand out two different targets.
    RenderTextureDescriptor d;
    d.width = 4;
    d.height = 4;
    auto a = device->temporaries().get(d);
    auto b = device->temporaries().get(d);
    // Top row green, the rest black: the image must not turn over on its way through targets.
    std::vector<Color32> pixels(16, Color32{0, 0, 0, 255});
    // Indices 0 to 3 are row 0, the top one.
    for (int x = 0; x < 4; ++x) pixels[static_cast<size_t>(x)] = green;
    auto source = std::make_shared<Texture>(4, 4, pixels);
    source->setFilterMode(FilterMode::Point);
    Graphics::blit(source, a.get(), &addRed);
    Graphics::blit(a, b.get(), &addRed);
    // Each blit reads one target and writes the other. Red grows by 0.25 a time and is rounded to
    // 8 bits in between: 0, 64, 128, 192. Green and alpha pass through unchanged.
    Graphics::blit(b, a.get(), &addRed);
    EXPECT_EQ(device->renderTarget(), a.get()) << "the destination stays bound";
    Texture out(4, 4);
    device->readPixels(*a, out);
    // Top left is still green and bottom right still without it, so three passes have not flipped
    // the image.
    EXPECT_EQ(out.getPixel(0, 0), (Color32{192, 255, 0, 255}));
    EXPECT_EQ(out.getPixel(3, 3), (Color32{192, 0, 0, 255}));
    // No material: render textures are copied by the device, images through the copy shader.
    Graphics::blit(a, nullptr);
    // A null render target stands for the frame.
    EXPECT_EQ(device->renderTarget(), nullptr);
    EXPECT_EQ(pixel(0, 0), (Color32{192, 255, 0, 255}));
    EXPECT_EQ(pixel(7, 7), (Color32{192, 0, 0, 255}));
    // Clears the copied image away so that the pixels below come from the next blit.
    device->clear(true, true, {0, 0, 0, 1});
    uint64_t errors = Graphics::counters().errorDraws;
    Graphics::blit(source, nullptr);
    EXPECT_EQ(Graphics::counters().errorDraws, errors) << "the built-in copy shader is found";
    // Plain green without added red shows that the source was copied as it is, not run through the
    // material used before.
    EXPECT_EQ(pixel(0, 0), green);
    EXPECT_EQ(pixel(0, 7), (Color32{0, 0, 0, 255}));
    // A pass that the shader does not have draws nothing.
    uint64_t draws = Graphics::counters().draws;
    Graphics::blit(source, nullptr, &addRed, 3);
    EXPECT_EQ(Graphics::counters().draws, draws);
    device->temporaries().release(a);
    device->temporaries().release(b);
}

// Checks the values a shader receives without a property line, by encoding two numbers per case in
// red and green.
TEST_F(ShaderDrawTest, EngineSetValuesReachTheShaders) {
    // Each case writes one value as a colour: x to red, y to green (scaled to 0..1 by the case).
    auto texture = std::make_shared<Texture>(4, 2);
    struct Case {
        const char* what;
        const char* declarations;
        const char* expression;
        std::function<void(Material&)> set;
        Color32 expected;
    };
    // Expected channels are the expression times 255, rounded. For t = 2, _Time.x is 0.1, giving
    // 25.5 and so 26, and _Time.w is 6, giving 0.6 and so 153. For a 100 wide screen
    // _ScreenParams.z is 1 + 1/100, so 0.01 * 8 gives 20. The 4 x 2 texture has texel size x =
    // 1/4, giving 64, and w = 2, giving 51.
    const Case cases[] = {
        {"_Time is (t/20, t, 2t, 3t)",
         "uniform vec4 _Time;",
         "vec2(_Time.x, _Time.w / 10.0)",
         [this](Material&) { frameState().setTime(2); },
         {26, 153, 0, 255}},
        {"_ScreenParams follows the screen size",
         "uniform vec4 _ScreenParams;",
         "vec2(_ScreenParams.x / 255.0, (_ScreenParams.z - 1.0) * 8.0)",
         [this](Material&) { frameState().setScreenSize(100, 50); },
         {100, 20, 0, 255}},
        {"a texture's texel size",
         "uniform sampler2D _MainTex;\nuniform vec4 _MainTex_TexelSize;",
         "vec2(_MainTex_TexelSize.x, _MainTex_TexelSize.w / 10.0)",
         [&](Material& m) { m.setMainTexture(texture); },
         {64, 51, 0, 255}},
        {"a texture's scale and offset",
         "uniform vec4 _MainTex_ST;",
         "vec2(_MainTex_ST.x / 4.0, _MainTex_ST.w)",
         [](Material& m) {
             // _MainTex_ST holds the scale in xy and the offset in zw, so x / 4 and w are both
             // 0.5.
             m.setTextureScale(Shader::propertyToID("_MainTex"), {2, 1});
             m.setTextureOffset(Shader::propertyToID("_MainTex"), {0, 0.5f});
         },
         {128, 128, 0, 255}},
        {"_ST without a value is (1, 1, 0, 0)",
         "uniform vec4 _BumpMap_ST;",
         "vec2(_BumpMap_ST.x, _BumpMap_ST.z)",
         [](Material&) {},
         {255, 0, 0, 255}},
        {"the camera's matrices and position",
         "uniform mat4 _MatrixVP;\nuniform mat4 _MatrixV;\nuniform vec4 _WorldSpaceCameraPos;",
         "vec2(_MatrixVP[3][0] / 4.0, _MatrixV[3][1] + _WorldSpaceCameraPos.z / 10.0)",
         [this](Material&) {
             // GLSL indexes a matrix by column first, so [3] is the translation. View and
             // projection combine to a translation of (1, 0.25, 0): 1 / 4 gives 64, and 0.25 + 5 /
             // 10 = 0.75 gives 191.
             frameState().setCamera(Matrix4x4::translate({0, 0.25f, 0}), Matrix4x4::translate({1, 0, 0}),
                                    {0, 0, 5});
         },
         {64, 191, 0, 255}},
        {"an int property rounds down",
         "uniform int _Steps;",
         "vec2(float(_Steps) / 4.0, 0.0)",
         [](Material& m) { m.setFloat(Shader::propertyToID("_Steps"), 2.7f); },
         {128, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case text goes into the name, which gives each case a shader of its own.
        auto shader = blitShader(std::string("Test/Builtin/") + c.what, "", c.declarations,
                                 std::string("fragColor = vec4(") + c.expression + ", 0.0, 1.0);");
        Material material(shader);
        c.set(material);
        Graphics::blit(nullptr, nullptr, &material);
        Color32 p = pixel(2, 2);
        // One step of tolerance, since values such as 25.5 may round either way. Blue is a
        // constant zero and has to match exactly.
        EXPECT_NEAR(p.r, c.expected.r, 1);
        EXPECT_NEAR(p.g, c.expected.g, 1);
        EXPECT_EQ(p.b, 0);
    }
}
