#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetPackage.h"
#include "engine/core/Engine.h"
#include "engine/gfx/FrameShaderState.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/ShaderGlobals.h"
#include "engine/gfx/ShaderLibrary.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/gl/GlContext.h"

// A small headless device with clean global shader state, an engine with the built-in shaders, and
// shaders written in a line or two.
class ShaderDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ShaderGlobals::instance().reset();
        device = std::make_unique<engine::GraphicsDevice>(engine::gl::createHeadlessContext(), 8, 8);
        device->beginFrame();
        device->clear(true, true, {0, 0, 0, 1});
        // The package the player ships, as the build packed it.
        engine::PackageLoad load = engine::AssetPackage::loadFromFile(
            SHELL_BINARY_DIR "/player/BuiltinShaders.pak", &engine.services().get<engine::ShaderLibrary>());
        ASSERT_TRUE(load) << load.error;
        load->unload();  // its shaders stay registered
    }
    void TearDown() override { engine::ShaderGlobals::instance().reset(); }
    engine::FrameShaderState& frameState() { return device->frameShaderState(); }

    // A blit shader: `declarations` before main, `body` sets fragColor from v_uv.
    static std::shared_ptr<engine::Shader> blitShader(const std::string& name, const std::string& head,
                                                      const std::string& declarations,
                                                      const std::string& body) {
        std::string text =
            "shader \"" + name + "\"\n" + head +
            "pass\nztest always\nzwrite off\ncull off\nvertex\nin vec3 a_position;\nin vec2 a_uv;\n"
            "out vec2 v_uv;\nvoid main() { v_uv = a_uv; gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n"
            "end\nfragment\nin vec2 v_uv;\nout vec4 fragColor;\n" +
            declarations + "\nvoid main() {\n" + body + "\n}\nend\n";
        return engine::Shader::fromText(text, name);
    }

    std::vector<engine::Color32> frame() {
        engine::Texture out(device->frameWidth(), device->frameHeight());
        device->setFrameTarget();
        device->readPixels(out);
        return out.pixels();
    }
    engine::Color32 pixel(int x, int y) { return frame()[static_cast<size_t>(y) * device->frameWidth() + x]; }

    static std::shared_ptr<engine::Texture> solid(engine::Color32 c, int w = 2, int h = 2) {
        return std::make_shared<engine::Texture>(w, h,
                                                 std::vector<engine::Color32>(static_cast<size_t>(w * h), c));
    }

    std::unique_ptr<engine::GraphicsDevice> device;
    engine::Engine engine{engine::EngineOptions::manual()};  // after the device: it goes first
};

namespace engine {
// Found by gtest through the argument's namespace.
inline void PrintTo(const Color32& c, std::ostream* out) {
    *out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace engine
