/*
 * Runs Lua chunks against the bound rendering classes, with a headless GL device and the packaged
 * shaders behind them, and then checks the outcome from C++. Most tests build their objects in a
 * script through run(), look them up by name or through globals, and compare ownership, property
 * values or pixels read back from the device. Lua's own asserts cover what a script sees, while
 * the native expectations cover what the engine ended up holding. Shader globals are shared by the
 * whole process, so the fixture resets them on both sides of each test.
 */
#include <memory>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "engine/assets/AssetPackage.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/MeshRenderer.h"
#include "engine/gfx/SceneRenderer.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/ShaderGlobals.h"
#include "engine/gfx/ShaderLibrary.h"
#include "engine/gfx/gl/GlContext.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/bind/EngineBindings.h"
#include "engine/script/detail/NativeMemory.h"

namespace {

// Scripts with a real device and the built-in shaders: what the render classes look like from Lua.
class RenderClassesTest : public ScriptFixture {
protected:
    // The base fixture has already built the engine and the Lua state when this runs. Globals are
    // reset first, so values set by another test in the same process cannot show through, and the
    // engine classes are registered before a chunk can name them.
    RenderClassesTest() : device(engine::gl::createHeadlessContext(), 32, 32) {
        engine::ShaderGlobals::instance().reset();
        engine::script::registerEngineClasses(state);
    }
    // Globals set by a script, such as _FogIncrease, live in the singleton rather than in the Lua
    // state, so they would survive the fixture without this.
    ~RenderClassesTest() override { engine::ShaderGlobals::instance().reset(); }
    // Fills the engine's ShaderLibrary from the package, so that Shader::find and its Lua
    // counterpart can resolve names. ASSERT_TRUE stops the test here with the loader's own message
    // if the package cannot be read.
    void SetUp() override {
        engine::PackageLoad shaders = engine::AssetPackage::loadFromFile(
            SHELL_BINARY_DIR "/player/BuiltinShaders.pak", &engine_.services().get<engine::ShaderLibrary>());
        ASSERT_TRUE(shaders) << shaders.error;
        // The package is needed only for loading: the tests look their shaders up after this call.
        shaders->unload();
    }
    // A failing Lua assert leaves doString as a ScriptError, which becomes a test failure carrying
    // its text. ADD_FAILURE is not fatal, so the native lines after run() still execute.
    void run(const char* chunk) {
        try {
            state.doString(chunk, "test");
        } catch (const engine::script::ScriptError& e) {
            ADD_FAILURE() << e.what();
        }
    }

    // As a member of the derived class it is built after the base fixture's members and destroyed
    // before them.
    engine::GraphicsDevice device;
};

// Follows two materials through shared ownership between C++ and Lua. The green one starts on the
// renderer and is then held only by the script's "kept"; the red one is made by the script and
// then held only by the renderer. The script clears its local and collects before returning, so a
// renderer that merely borrowed the red material would be caught.
TEST_F(RenderClassesTest, AssetsCrossAsSharedOwners) {
    auto* object = engine::GameObject::create("thing");
    auto* renderer = object->addComponent<engine::MeshRenderer>();
    auto native = std::make_shared<engine::Material>(engine::Shader::find("Unlit/Texture"));
    native->setColor({0, 1, 0, 1});
    renderer->setSharedMaterial(native);
    // A weak pointer observes the material's lifetime without extending it.
    std::weak_ptr<engine::Material> nativeWatch = native;
    // From here the renderer is the owner that keeps the material alive, until the script reads it
    // and replaces it.
    native.reset();

    // The script keeps the renderer's material and gives it one of its own; then lets go of that.
    run(R"lua(
        local thing = Engine.GameObject.Find("thing")
        local renderer = thing:GetComponent(Engine.MeshRenderer)
        kept = renderer.sharedMaterial
        assert(kept.color == Engine.Color.New(0, 1, 0, 1))
        assert(rawequal(kept, renderer.sharedMaterial), "one handle for one material")
        local mine = Engine.Material.New(Engine.Shader.Find("Unlit/Texture"))
        mine.color = Engine.Color.New(1, 0, 0, 1)
        mine.name = "mine"
        renderer.sharedMaterial = mine
        renderer.mesh = Engine.Mesh.CreateCube()
        mine = nil
        collectgarbage()
        collectgarbage()
    )lua");
    ASSERT_TRUE(renderer->sharedMaterial());
    EXPECT_EQ(renderer->sharedMaterial()->name(), "mine") << "the renderer owns what the script gave it";
    EXPECT_EQ(renderer->sharedMaterial()->color(), (engine::Color{1, 0, 0, 1}));
    ASSERT_TRUE(renderer->mesh);
    // A cube has six faces with four vertices each, 6 * 4 = 24, since corners are not shared
    // between faces.
    EXPECT_EQ(renderer->mesh->vertexCount(), 24);
    // The renderer has already moved on to "mine", so the global "kept" is the remaining owner.
    EXPECT_FALSE(nativeWatch.expired()) << "the script's handle keeps the replaced material alive";
    run(R"lua(
        assert(kept.color == Engine.Color.New(0, 1, 0, 1))
        kept = nil
        collectgarbage()
        collectgarbage()
    )lua");
    // Expiry needs a collection as well as kept = nil, because the Lua handle gives up its share
    // only when it is collected.
    EXPECT_TRUE(nativeWatch.expired()) << "and lets it go with the handle";
}

// Checks that values survive the trip through the bindings, and that a property name and its id
// reach the same slot: _FogStart is written by name and read by id, _SunDir the other way round.
// Matrix indices count from zero, so Get(1, 3) on a translation of (1, 2, 3) is row 1 of the last
// column, which is 2. The closing pcall shows that a string given for a number raises an error
// instead of being converted.
TEST_F(RenderClassesTest, MaterialsAndShadersFromScripts) {
    run(R"lua(
        local shader = Engine.Shader.Find("Lit/Simple")
        assert(shader and shader.passCount == 1)
        assert(Engine.Shader.Find("No/Such/Shader") == nil)
        local m = Engine.Material.New(shader)
        assert(m.passCount == 1 and m.renderQueue == 2000)
        m.renderQueue = 3000
        assert(m.renderQueue == 3000)
        local copy = Engine.Material.New(m)
        assert(copy.renderQueue == 3000 and not rawequal(copy, m))

        local id = Engine.Shader.PropertyToID("_FogStart")
        assert(id == Engine.Shader.PropertyToID("_FogStart"))
        m:SetFloat("_FogStart", 2.5)
        assert(m:GetFloat(id) == 2.5, "a name and its id are one property")
        m:SetInt("_Steps", 7)
        assert(m:GetInt("_Steps") == 7)
        m:SetVector(Engine.Shader.PropertyToID("_SunDir"), Engine.Vector4.New(0, 0, -1, 0))
        assert(m:GetVector("_SunDir") == Engine.Vector4.New(0, 0, -1, 0))
        m:SetColor("_Ambient", Engine.Color.New(0.5, 0.25, 0, 1))
        assert(m:GetColor("_Ambient") == Engine.Color.New(0.5, 0.25, 0, 1))
        local trs = Engine.Matrix4x4.TRS(Engine.Vector3.New(1, 2, 3), Engine.Quaternion.identity, Engine.Vector3.one)
        m:SetMatrix("_Placement", trs)
        assert(m:GetMatrix("_Placement"):Get(1, 3) == 2)
        assert((trs * trs.inverse) == Engine.Matrix4x4.identity)
        local image = Engine.Texture2D.New(2, 2)
        m.mainTexture = image
        assert(rawequal(m.mainTexture, image))
        m:SetTextureScale("_MainTex", Engine.Vector2.New(2, 3))
        m:SetTextureOffset("_MainTex", Engine.Vector2.New(0.5, 0))
        assert(m:GetTextureScale("_MainTex") == Engine.Vector2.New(2, 3))
        assert(m:GetTextureOffset("_MainTex").x == 0.5)
        assert(m:HasProperty("_Color") and not m:HasProperty("_Nothing"))

        assert(not m:IsKeywordEnabled("LIGHTNING_ON"))
        m:EnableKeyword("LIGHTNING_ON")
        assert(m:IsKeywordEnabled("LIGHTNING_ON"))
        m:DisableKeyword("LIGHTNING_ON")
        assert(not m:IsKeywordEnabled("LIGHTNING_ON"))

        Engine.Shader.SetGlobalFloat("_FogIncrease", 0.75)
        assert(Engine.Shader.GetGlobalFloat("_FogIncrease") == 0.75)
        Engine.Shader.SetGlobalVector(Engine.Shader.PropertyToID("_SunDir"), Engine.Vector4.New(1, 0, 0, 0))
        assert(Engine.Shader.GetGlobalVector("_SunDir").x == 1)
        Engine.Shader.SetGlobalColor("_FogColor1", Engine.Color.New(1, 1, 1, 1))
        Engine.Shader.EnableKeyword("LIGHTNING_ON")
        assert(Engine.Shader.IsKeywordEnabled("LIGHTNING_ON"))
        Engine.Shader.DisableKeyword("LIGHTNING_ON")
        assert(not Engine.Shader.IsKeywordEnabled("LIGHTNING_ON"))

        local ok, message = pcall(m.SetFloat, m, "_FogStart", "much")
        assert(not ok and string.find(message, "no overload", 1, true), message)
    )lua");
}

// Covers the temporary texture pool, camera settings and renderer bounds in Lua, then reads the
// drawn pixels natively. The camera's aspect comes from its target, 16 / 8 = 2, until the script
// overrides it, and ResetAspect is called before drawing. A point straight ahead at distance 10
// maps to viewport x 0.5 with z 10.
TEST_F(RenderClassesTest, RenderTexturesCamerasAndRenderersFromScripts) {
    run(R"lua(
        local rt = Engine.RenderTexture.New(16, 8, 24)
        assert(rt.width == 16 and rt.height == 8 and rt.descriptor.depthBufferBits == 24)
        local d = Engine.RenderTextureDescriptor.New(4, 4)
        d.colorFormat = Engine.RenderTexture.ARGBHalf
        local half = Engine.RenderTexture.New(d)
        assert(half.descriptor.colorFormat == Engine.RenderTexture.ARGBHalf)
        local ok, message = pcall(Engine.RenderTexture.New, 4, 4, 7)
        assert(not ok and string.find(message, "depth", 1, true), message)
        ok, message = pcall(Engine.RenderTexture.New, 0, 4)
        assert(not ok, "a size of 0 is refused")

        local t = Engine.RenderTexture.GetTemporary(8, 8)
        assert(t.width == 8)
        Engine.RenderTexture.ReleaseTemporary(t)
        ok, message = pcall(Engine.RenderTexture.ReleaseTemporary, t)
        assert(not ok and type(message) == "string", "twice is an error")
        local again = Engine.RenderTexture.GetTemporary(8, 8)
        assert(rawequal(again, t), "the pool hands the same texture out again")
        Engine.RenderTexture.ReleaseTemporary(again)

        local eye = Engine.GameObject.New("eye")
        local camera = eye:AddComponent(Engine.Camera)
        camera.targetTexture = rt
        camera.clearFlags = Engine.Camera.ClearSolidColor
        camera.backgroundColor = Engine.Color.New(0, 0, 1, 1)
        camera.cullingMask = 0xFFFFFFFF
        camera.rect = Engine.Rect.New(0, 0, 1, 1)
        camera.depthTextureMode = Engine.Camera.DepthTextureDepth
        assert(camera.pixelWidth == 16 and camera.aspect == 2)
        camera.aspect = 1
        assert(camera.aspect == 1)
        camera:ResetAspect()
        local p = camera:WorldToViewportPoint(Engine.Vector3.New(0, 0, 10))
        assert(math.abs(p.x - 0.5) < 1e-4 and math.abs(p.z - 10) < 1e-4)
        ok, message = pcall(function() camera.clearFlags = 9 end)
        assert(not ok, "clear flags out of range are refused")
        assert(camera.cameraType == Engine.Camera.TypeGame)
        camera.cameraType = Engine.Camera.TypeReflection
        assert(camera.cameraType == Engine.Camera.TypeReflection)

        local thing = Engine.GameObject.New("thing")
        thing.transform.position = Engine.Vector3.New(0, 0, 5)
        local renderer = thing:AddComponent(Engine.MeshRenderer)
        renderer.mesh = Engine.Mesh.CreateQuad()
        renderer.materials = { Engine.Material.New(Engine.Shader.Find("Unlit/Texture")) }
        assert(#renderer.materials == 1 and rawequal(renderer.material, renderer.sharedMaterial))
        local b = renderer.bounds
        assert(math.abs(b.center.z - 5) < 1e-4 and math.abs(b.size.x - 1) < 1e-4)
        assert(not renderer.isVisible)
        camera:Render()
        assert(not renderer.isVisible, "a camera drawn on its own does not count")
        rendered = rt
    )lua");
    auto* eye = engine::GameObject::find("eye");
    ASSERT_TRUE(eye);
    auto* camera = eye->getComponent<engine::Camera>();
    ASSERT_TRUE(camera->targetTexture);
    // The script assigned 0xFFFFFFFF, which does not fit a signed 32-bit integer as a positive
    // number; all bits set must arrive as -1 instead of being clamped or refused.
    EXPECT_EQ(camera->cullingMask, -1);
    engine::Texture out(16, 8);
    device.readPixels(*camera->targetTexture, out);
    // Pixel (1, 1) is near a corner, outside the unit quad five units away, so it shows the blue
    // clear colour; (8, 4) lies at the middle, where the quad is.
    EXPECT_EQ(out.getPixel(1, 1), (engine::Color32{0, 0, 255, 255})) << "Render drew the background";
    EXPECT_EQ(out.getPixel(8, 4), (engine::Color32{255, 255, 255, 255})) << "and the white quad";

    // Camera.Render left isVisible false, so one engine frame is drawn through a SceneRenderer to
    // set it.
    engine::SceneRenderer scene(engine_);
    engine_.setRenderer(&scene);
    engine_.step();
    // The scene is a local and the engine outlives it, so the pointer is cleared before the test
    // returns.
    engine_.setRenderer(nullptr);
    run(R"lua(
        assert(Engine.GameObject.Find("thing"):GetComponent(Engine.Renderer).isVisible)
    )lua");
}

// Draws a two-texel sprite, red then blue, mirrored by flipX. At one pixel per unit it is 2 units
// wide, which the bounds check confirms before anything is drawn.
TEST_F(RenderClassesTest, SpriteRenderersFromScripts) {
    run(R"lua(
        local image = Engine.Texture2D.New(2, 1)
        image:SetPixel(0, 0, Engine.Color.New(1, 0, 0, 1))
        image:SetPixel(1, 0, Engine.Color.New(0, 0, 1, 1))
        image.filterMode = 0
        local sprite = Engine.Sprite.Create(image)
        sprite.pixelsPerUnit = 1
        assert(not pcall(function() sprite.pixelsPerUnit = 0 end), "a sprite needs pixels per unit")

        local eye = Engine.GameObject.New("eye")
        local camera = eye:AddComponent(Engine.Camera)
        camera.targetTexture = Engine.RenderTexture.New(16, 16, 24)
        camera.orthographic = true
        camera.orthographicSize = 1
        camera.clearFlags = Engine.Camera.ClearSolidColor
        camera.backgroundColor = Engine.Color.New(0, 0, 0, 1)

        local thing = Engine.GameObject.New("thing")
        thing.transform.position = Engine.Vector3.New(0, 0, 5)
        local renderer = thing:AddComponent(Engine.SpriteRenderer)
        assert(renderer.sharedMaterial ~= nil, "a default material")
        assert(thing:GetComponent(Engine.Renderer) ~= nil)
        renderer.sprite = sprite
        renderer.color = Engine.Color.New(1, 1, 1, 1)
        renderer.flipX = true
        renderer.sortingOrder = 3
        assert(renderer.flipX and not renderer.flipY and renderer.sortingOrder == 3)
        assert(math.abs(renderer.bounds.size.x - 2) < 1e-4)
        camera:Render()
    )lua");
    auto* camera = engine::GameObject::find("eye")->getComponent<engine::Camera>();
    engine::Texture out(16, 16);
    device.readPixels(*camera->targetTexture, out);
    // Column 4 falls in the left half of the 16-pixel target and column 12 in the right half, with
    // row 8 at mid-height, so each sample sits well inside one texel. Without the flip the two
    // colours would be swapped.
    EXPECT_EQ(out.getPixel(4, 8), (engine::Color32{0, 0, 255, 255})) << "flipped: blue on the left";
    EXPECT_EQ(out.getPixel(12, 8), (engine::Color32{255, 0, 0, 255}));
}

// A loaded picture holds its pixels on the GPU only once drawn; scripts read them all the same.
TEST_F(RenderClassesTest, ScriptsReadPicturesWhosePixelsOnlyTheGpuHolds) {
    // Each pixel gets its own value, so a swapped axis or flipped row shows up: (4, 2) is 240,
    // 200, 7 with alpha 255 - 8 = 247. Column 0 has alpha 0 but keeps its colour, which catches a
    // path that discards the colour of transparent pixels.
    auto kept = std::make_shared<engine::Texture>(5, 3);
    for (int y = 0; y < kept->height(); ++y) {
        for (int x = 0; x < kept->width(); ++x) {
            kept->setPixel(x, y,
                           {static_cast<uint8_t>(x * 60), static_cast<uint8_t>(y * 100), 7,
                            static_cast<uint8_t>(x == 0 ? 0 : 255 - x * y)});
        }
    }
    // PNG is lossless, so the decoded picture can be compared with the source exactly.
    engine::TexturePtr loaded = engine::ImageCodec::decode(engine::ImageCodec::encodePng(*kept), "loaded");
    // Binding uploads the pixels and lets the CPU copy go.
    device.bindTexture(0, *loaded);
    // This is the precondition of the whole test: with bytes still in memory, the reads below
    // would prove nothing about fetching from the GPU.
    ASSERT_EQ(loaded->cpuBytes(), 0u);
    state.setGlobal("kept", kept);
    state.setGlobal("loaded", loaded);
    run(R"lua(
        for y = 0, kept.height - 1 do
            for x = 0, kept.width - 1 do
                assert(loaded:GetPixel(x, y) == kept:GetPixel(x, y), "pixel " .. x .. ", " .. y)
            end
        end
        assert(loaded:EncodeToPNG() == kept:EncodeToPNG())
    )lua");
    EXPECT_EQ(loaded->pixels(), kept->pixels());
}

// A script that looks at big pictures and keeps none (screen captures handed to a callback) holds
// little for its collector to see; the pictures must still go as fast as they come.
TEST_F(RenderClassesTest, BigPicturesAScriptDropsAreCollectedAsTheyCome) {
    run("looked = 0 function look(picture) looked = looked + picture.width end");
    auto look = state.getFunction("look");
    ASSERT_TRUE(look);
    // Weak pointers count the survivors without keeping any picture alive themselves.
    std::vector<std::weak_ptr<engine::Texture>> made;
    for (int i = 0; i < 20; ++i) {
        // At four bytes a pixel this is 1024 * 512 * 4 = 2 MiB, yet Lua sees only a small handle.
        // The local owner ends with each pass, leaving the script's handle as the last one.
        auto picture = std::make_shared<engine::Texture>(1024, 512);
        made.push_back(picture);
        look->call(picture);
    }
    size_t alive = 0;
    for (const auto& picture : made) alive += picture.expired() ? 0 : 1;
    // Two may remain because collection lags slightly behind the calls; without the native size
    // being counted, far more of the twenty could pile up.
    EXPECT_LE(alive, 2u) << "pictures kept by nobody but the collector's backlog";
    // The sum, 20480, proves that each call really received its picture.
    run("assert(looked == 20 * 1024)");

    // One kept past its callback and dropped later goes within the next two frames' payments.
    run("function keep(picture) kept = picture end");
    auto picture = std::make_shared<engine::Texture>(1024, 512);
    std::weak_ptr<engine::Texture> watch = picture;
    state.getFunction("keep")->call(picture);
    // Leaves the Lua global as the only owner, so expiry below depends on the collector alone.
    picture.reset();
    run("kept = nil");
    // Calls the payment step directly, once for each simulated frame, with no explicit
    // collectgarbage that would hide a payment doing too little.
    for (int frame = 0; frame < 2; ++frame) engine::script::detail::payNativeMemory(state.lua());
    EXPECT_TRUE(watch.expired());
}

}  // namespace
