#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/AssetPackage.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/FrameShaderState.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/MeshRenderer.h"
#include "engine/gfx/SceneRenderer.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/ShaderGlobals.h"
#include "engine/gfx/ShaderLibrary.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/gl/GlContext.h"

namespace engine {

inline void PrintTo(const Color32& c, std::ostream* out) {
    *out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

namespace test {

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
constexpr Color32 kYellow{255, 255, 0, 255}, kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

// A headless device and an engine whose screen is the device's frame (64 x 48), the built-in
// shaders loaded, a scene renderer, and helpers that place cameras and meshes.
class SceneTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64, kHeight = 48;

    SceneTest() : device(gl::createHeadlessContext(), kWidth, kHeight), engine(options()), scene(engine) {
        ShaderGlobals::instance().reset();
    }
    ~SceneTest() override { ShaderGlobals::instance().reset(); }

    static EngineOptions options() {
        EngineOptions o = EngineOptions::manual();
        o.screenWidth = kWidth;
        o.screenHeight = kHeight;
        return o;
    }

    // The package the player ships, its shaders registered with this engine.
    void SetUp() override {
        PackageLoad load = AssetPackage::loadFromFile(SHELL_BINARY_DIR "/player/BuiltinShaders.pak",
                                                      &engine.services().get<ShaderLibrary>());
        ASSERT_TRUE(load) << load.error;
        load->unload();
    }

    // A camera at `position` looking along +Z, clearing to `background`.
    Camera* camera(const std::string& name, Vec3 position, Color background = {0, 0, 0, 1}) {
        GameObject* o = GameObject::create(name);
        o->transform()->setPosition(position);
        Camera* c = o->addComponent<Camera>();
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = background;
        c->nearClipPlane = 0.5f;
        c->farClipPlane = 100;
        return c;
    }

    static std::shared_ptr<Material> unlit(Color color) {
        auto m = std::make_shared<Material>(Shader::find("Unlit/Texture"));
        m->setColor(color);
        return m;
    }

    MeshRenderer* object(const std::string& name, std::shared_ptr<Mesh> mesh,
                         std::shared_ptr<Material> material, Vec3 position, Vec3 scale = {1, 1, 1},
                         int layer = 0) {
        GameObject* o = GameObject::create(name);
        o->transform()->setPosition(position);
        o->transform()->setLocalScale(scale);
        o->setLayer(layer);
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = std::move(mesh);
        r->setSharedMaterial(std::move(material));
        return r;
    }

    // A blit-style shader whose fragment `body` sets fragColor from v_uv.
    static std::shared_ptr<Shader> screenShader(const std::string& name, const std::string& declarations,
                                                const std::string& body) {
        std::string text =
            "shader \"" + name + "\"\nproperty _MainTex texture white\n" +
            "pass\nztest always\nzwrite off\ncull off\nvertex\nin vec3 a_position;\nin vec2 a_uv;\n"
            "out vec2 v_uv;\nvoid main() { v_uv = a_uv; gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n"
            "end\nfragment\nin vec2 v_uv;\nuniform sampler2D _MainTex;\nout vec4 fragColor;\n" +
            declarations + "\nvoid main() {\n" + body + "\n}\nend\n";
        return Shader::fromText(text, name);
    }

    // Renders one frame the way the player does: the engine's frame with the scene renderer.
    void frame() {
        engine.setRenderer(&scene);
        device.beginFrame();
        engine.step();
        engine.setRenderer(nullptr);
    }

    // The frame's pixels, row 0 on top.
    Color32 pixel(int x, int y) {
        Texture out(kWidth, kHeight);
        device.setRenderTarget(nullptr);
        device.readPixels(out);
        return out.getPixel(x, y);
    }
    Color32 pixelOf(RenderTexture& texture, int x, int y) {
        Texture out(texture.width(), texture.height());
        device.readPixels(texture, out);
        return out.getPixel(x, y);
    }

    // Declared first: GPU parts of the engine's meshes and materials go while it still exists.
    GraphicsDevice device;
    Engine engine;
    SceneRenderer scene;
};

// Channels within `tolerance` of each other (lighting and filtering round a little).
inline ::testing::AssertionResult near(Color32 actual, Color32 expected, int tolerance = 3) {
    auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b) &&
        close(actual.a, expected.a)) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream text;
    PrintTo(actual, &text);
    text << " is not near ";
    PrintTo(expected, &text);
    return ::testing::AssertionFailure() << text.str();
}

}  // namespace test
}  // namespace engine
