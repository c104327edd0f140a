/*
 * Renders small scenes through cameras, materials, render textures and image effects, then
 * compares chosen pixels with expected colours, row 0 being the top. A test builds its objects
 * with the fixture's helpers, sets camera fields, runs frame() and reads back. MaterialEffect,
 * Listener and Destroyer are components put on the camera or on drawn objects: the first recolours
 * the camera's image, the second logs callbacks in order and the third runs a test's code in the
 * middle of rendering. The later tests cover heap use, destruction during a draw and a second
 * painter on the same device.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "bench/support/HeapCount.h"
#include "engine/gfx/GpuPainter.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/ImageEffect.h"

namespace engine::test {
namespace {

int id(const char* name) {
    return Shader::propertyToID(name);
}

// Blits the camera's image through a material: the image effects of these tests.
class MaterialEffect : public Behaviour, public ImageEffect {
public:
    explicit MaterialEffect(std::shared_ptr<Material> material) : material_(std::move(material)) {}
    void onRenderImage(const RenderTexturePtr& source, const RenderTexturePtr& destination) override {
        // Tests pass a null material to get an effect that fails; it throws before the blit, so
        // nothing has been written to the destination.
        if (!material_) throw std::runtime_error("no material");
        Graphics::blit(source, destination.get(), material_.get());
    }

private:
    std::shared_ptr<Material> material_;
};

TEST_F(SceneTest, ALitCubeInFrontOfAPlaneWinsTheDepthTest) {
    camera("camera", {0, 0, 0});
    object("plane", Mesh::createQuad(), unlit({1, 0, 0}), {0, 0, 10}, {40, 40, 1});
    auto lit = std::make_shared<Material>(Shader::find("Lit/Simple"));
    lit->setColor({0, 1, 0});
    object("cube", Mesh::createCube(), lit, {0, 0, 5}, {2, 2, 2});
    Shader::setGlobalColor("_Ambient", {0.2f, 0.2f, 0.2f, 1});
    Shader::setGlobalColor("_ObjDiffuse", {0.5f, 0.5f, 0.5f, 1});
    struct Case {
        const char* light;
        Vec4 sunDirection;
        Color32 face;
    };
    // _SunDir points towards the light and the visible face looks along -z. The green channel is
    // 0.2 ambient plus 0.5 times the dot product, clamped at 0: facing the sun gives 0.7 * 255 =
    // 178.5, the other two give 0.2 * 255 = 51. Without the clamp the light from behind would
    // darken the face below its ambient value.
    const Case cases[] = {
        {"from the camera: ambient and all of the sun", {0, 0, -1, 0}, {0, 178, 0, 255}},
        {"from above: the facing side has ambient only", {0, 1, 0, 0}, {0, 51, 0, 255}},
        {"from behind the cube: ambient only", {0, 0, 1, 0}, {0, 51, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light);
        Shader::setGlobalVector("_SunDir", c.sunDirection);
        frame();
        // The plane draws after the nearer cube; only the depth test keeps the cube in front.
        EXPECT_TRUE(near(pixel(32, 24), c.face));
        // Two opposite corners: the plane reaches past the frame on all sides, and the cube does
        // not cover them.
        EXPECT_EQ(pixel(2, 2), kRed);
        EXPECT_EQ(pixel(61, 45), kRed);
    }
}

TEST_F(SceneTest, ACameraRendersIntoATextureThatASecondCameraShowsOnAQuad) {
    auto texture = std::make_shared<RenderTexture>(32, 32, 24);
    Camera* into = camera("into texture", {100, 0, 0}, {1, 1, 0});
    // Cameras draw in order of rising depth, so the texture is filled before the screen camera
    // samples it in the same frame. The other way round, the quad would show what the texture held
    // before.
    into->setDepth(-1);
    into->targetTexture = texture;
    // Layer 1 holds the cube and layer 0 the display quad, so the camera that fills the texture
    // does not draw the quad that samples it; GL leaves reading a texture while rendering into it
    // undefined.
    into->cullingMask = 1 << 1;
    // Above the texture camera's axis: the cube lands in the upper half of the texture.
    object("cube", Mesh::createCube(), unlit({0, 0, 1}), {100, 1, 5}, {1.5f, 1.5f, 1.5f}, 1);
    Camera* screen = camera("screen", {0, 0, 0});
    screen->cullingMask = 1 << 0;
    auto shown = std::make_shared<Material>(Shader::find("Unlit/Texture"));
    shown->setTexture(id("_MainTex"), ShaderTexture(texture));
    object("display", Mesh::createQuad(), shown, {0, 0, 3}, {2, 2, 1});
    frame();

    EXPECT_EQ(pixelOf(*texture, 16, 8), kBlue) << "top of the texture";
    EXPECT_EQ(pixelOf(*texture, 16, 28), kYellow) << "bottom of the texture";
    EXPECT_EQ(pixelOf(*texture, 1, 1), kYellow);
    // The quad spans columns 18..46 and rows 10..38 of the frame, the texture upright on it.
    EXPECT_EQ(pixel(32, 18), kBlue);
    // Frame row 33 shows texture row (33.5 - 10) / 28 * 32, about 27, which is below the cube; row
    // 18 shows about row 10, on it. An upside-down texture would swap the two colours.
    EXPECT_EQ(pixel(32, 33), kYellow);
    EXPECT_EQ(pixel(20, 12), kYellow);
    EXPECT_EQ(pixel(4, 24), kBlack) << "the screen camera's own background around the quad";
    EXPECT_EQ(pixel(60, 4), kBlack);
}

TEST_F(SceneTest, ACullingMaskHidesALayer) {
    Camera* c = camera("camera", {0, 0, 0});
    MeshRenderer* left = object("left", Mesh::createQuad(), unlit({1, 0, 0}), {-1.2f, 0, 4}, {1, 1, 1}, 0);
    MeshRenderer* right = object("right", Mesh::createQuad(), unlit({0, 1, 0}), {1.2f, 0, 4}, {1, 1, 1}, 8);
    struct Case {
        const char* mask;
        int cullingMask;
        Color32 left, right;
    };
    // Bit n of the mask lets layer n through, and -1 has all bits set.
    const Case cases[] = {
        {"every layer", -1, kRed, kGreen},
        {"all but layer 8", ~(1 << 8), kRed, kBlack},
        {"layer 8 alone", 1 << 8, kBlack, kGreen},
        {"nothing", 0, kBlack, kBlack},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mask);
        c->cullingMask = k.cullingMask;
        frame();
        EXPECT_EQ(pixel(16, 24), k.left);
        EXPECT_EQ(pixel(48, 24), k.right);
        // Black is the background, so a renderer that left no colour must also report itself as
        // not visible, even though it stands inside the view.
        EXPECT_EQ(left->isVisible(), k.left != kBlack);
        EXPECT_EQ(right->isVisible(), k.right != kBlack);
    }
}

TEST_F(SceneTest, TheDepthTextureIsSampledByAShader) {
    Camera* c = camera("camera", {0, 0, 0}, {0, 0, 1});
    c->orthographic = true;
    c->orthographicSize = 2;
    // A near plane at 0 works only without perspective, whose depth formula would break down
    // there. With the far plane at 10, a quad at z = 5 has depth 5 / 10.
    c->nearClipPlane = 0;
    c->farClipPlane = 10;
    c->depthTextureMode = DepthTextureDepth;
    object("quad", Mesh::createQuad(), unlit({1, 0, 0}), {0, 0, 5}, {2, 2, 1});
    auto depthAsGrey = std::make_shared<Material>(
        screenShader("Test/DepthAsGrey", "uniform sampler2D _CameraDepthTexture;",
                     "float d = texture(_CameraDepthTexture, v_uv).r; fragColor = vec4(d, d, d, 1.0);"));
    // The effect's shader ignores the camera's image and shows the depth texture in its place, so
    // the frame holds depth as grey.
    c->gameObject()->addComponent<MaterialEffect>(depthAsGrey);
    frame();
    // Orthographic depth is linear: halfway between the planes reads 0.5; nothing drawn reads 1.
    EXPECT_TRUE(near(pixel(32, 24), {128, 128, 128, 255}, 2));
    EXPECT_EQ(pixel(2, 2), kWhite);
    EXPECT_FALSE(Shader::getGlobalTexture("_CameraDepthTexture")) << "withdrawn when the camera is done";

    c->depthTextureMode = DepthTextureNone;  // the shader now samples its white default
    frame();
    EXPECT_EQ(pixel(32, 24), kWhite);
}

TEST_F(SceneTest, ImageEffectsWorkOnTheCameraImageInComponentOrder) {
    auto invert = std::make_shared<Material>(screenShader(
        "Test/Invert", "", "vec4 c = texture(_MainTex, v_uv); fragColor = vec4(1.0 - c.rgb, 1.0);"));
    auto noGreen = std::make_shared<Material>(screenShader(
        "Test/NoGreen", "", "vec4 c = texture(_MainTex, v_uv); fragColor = vec4(c.r, 0.0, c.b, 1.0);"));
    struct Case {
        const char* effects;
        std::vector<std::shared_ptr<Material>> chain;
        Color32 background, quad;
    };
    // The order shows in the colours. Background red (1, 0, 0) inverts to (0, 1, 1) and then loses
    // its green, leaving blue; losing green first changes nothing, and the inversion ends at (0,
    // 1, 1). The green quad becomes black without its green, so inverting afterwards gives white.
    const Case cases[] = {
        {"none", {}, kRed, kGreen},
        {"invert", {invert}, {0, 255, 255, 255}, {255, 0, 255, 255}},
        {"invert, then no green", {invert, noGreen}, kBlue, {255, 0, 255, 255}},
        {"no green, then invert", {noGreen, invert}, {0, 255, 255, 255}, kWhite},
        {"one that throws is passed over", {nullptr, invert}, {0, 255, 255, 255}, {255, 0, 255, 255}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.effects);
        // Cameras and effects of the previous case would otherwise still draw into this one's
        // frame.
        engine.world().destroyAll();
        Camera* c = camera("camera", {0, 0, 0}, {1, 0, 0});
        object("quad", Mesh::createQuad(), unlit({0, 1, 0}), {0, 0, 3}, {1, 1, 1});
        // A null entry makes an effect that throws. The last case expects the same colours as
        // invert alone, so the effect after it must receive the image the failed one was given.
        for (const auto& m : k.chain) c->gameObject()->addComponent<MaterialEffect>(m);
        frame();
        EXPECT_EQ(pixel(2, 2), k.background);
        EXPECT_EQ(pixel(32, 24), k.quad);
    }
    // Switched off, an effect drops out of the chain.
    for (auto* e : GameObject::find("camera")->getComponents<MaterialEffect>()) e->setEnabled(false);
    // The camera left from the last case has a throwing effect and an inverting one; with both
    // off, its plain red background is back.
    frame();
    EXPECT_EQ(pixel(2, 2), kRed);
}

TEST_F(SceneTest, ViewportsSplitTheFrameAndADepthOnlyCameraDrawsOnTop) {
    Camera* left = camera("left", {0, 0, 0}, {1, 0, 0});
    left->rect = {0, 0, 0.5f, 1};
    // With an empty mask the camera only clears its viewport, so the green quad can come from the
    // overlay alone.
    left->cullingMask = 0;
    Camera* right = camera("right", {0, 0, 0}, {0, 0, 1});
    right->rect = {0.5f, 0, 0.5f, 1};
    right->cullingMask = 0;
    Camera* overlay = camera("overlay", {0, 0, 0});
    overlay->setDepth(1);
    // Clearing depth but not colour leaves the red and blue halves in place under the quad.
    overlay->clearFlags = CameraClearFlags::Depth;
    object("quad", Mesh::createQuad(), unlit({0, 1, 0}), {0, 0, 6}, {1, 1, 1});
    frame();
    EXPECT_EQ(pixel(4, 24), kRed);
    // Columns 31 and 32 are the last of the left half and the first of the right, so a viewport
    // off by one pixel fails here.
    EXPECT_EQ(pixel(31, 4), kRed);
    EXPECT_EQ(pixel(32, 4), kBlue);
    EXPECT_EQ(pixel(60, 24), kBlue);
    EXPECT_EQ(pixel(32, 24), kGreen) << "the overlay kept both halves and drew its quad";

    // With an image effect the overlay draws into an image of its own, which starts from the
    // pixels beneath it; the effect then works on all of them.
    auto invert = std::make_shared<Material>(screenShader(
        "Test/Invert", "", "vec4 c = texture(_MainTex, v_uv); fragColor = vec4(1.0 - c.rgb, 1.0);"));
    overlay->gameObject()->addComponent<MaterialEffect>(invert);
    frame();
    // Red, blue and green each turn into their complement, including the halves that the overlay
    // camera did not draw itself.
    EXPECT_EQ(pixel(4, 24), (Color32{0, 255, 255, 255}));
    EXPECT_EQ(pixel(60, 24), kYellow);
    EXPECT_EQ(pixel(32, 24), (Color32{255, 0, 255, 255}));

    // A viewport of its own on a render texture leaves the rest of the texture alone.
    auto texture = std::make_shared<RenderTexture>(16, 16, 24);
    Camera* corner = camera("corner", {0, 0, 0}, {1, 1, 1});
    corner->targetTexture = texture;
    // Viewports count from the bottom left, so y from 0.5 to 1 is the upper half: rows 0 to 7 of
    // 16 when read from the top.
    corner->rect = {0.5f, 0.5f, 0.5f, 0.5f};
    corner->cullingMask = 0;
    // Black is laid down by hand first, giving the pixels outside the corner viewport a known
    // colour to keep.
    device.setRenderTarget(texture.get());
    device.clear(true, true, {0, 0, 0, 1});
    frame();
    EXPECT_EQ(pixelOf(*texture, 12, 3), kWhite) << "top right";
    EXPECT_EQ(pixelOf(*texture, 3, 3), kBlack);
    EXPECT_EQ(pixelOf(*texture, 12, 12), kBlack);
}

// Records what its object hears from rendering.
class Listener : public Behaviour {
public:
    // The list is not owned and must outlive each callback the component can still receive.
    explicit Listener(std::vector<std::string>* calls) : calls_(calls) {}

protected:
    void onBecameVisible() override { note("visible"); }
    void onBecameInvisible() override { note("invisible"); }
    void onPreRender() override { note("preRender"); }
    void onPostRender() override { note("postRender"); }

private:
    // Entries read as object name, colon, event, which tells the camera's calls from the cube's in
    // one shared list.
    void note(const char* what) { calls_->push_back(gameObject()->name() + ":" + what); }
    std::vector<std::string>* calls_;
};

using Calls = std::vector<std::string>;

TEST_F(SceneTest, VisibilityCallsFireWhenAnObjectLeavesAndEntersTheView) {
    Calls calls;
    Camera* c = camera("camera", {0, 0, 0});
    c->gameObject()->addComponent<Listener>(&calls);
    MeshRenderer* cube = object("cube", Mesh::createCube(), unlit({1, 1, 1}), {0, 0, 5});
    cube->gameObject()->addComponent<Listener>(&calls);
    // Runs between the camera's preRender and postRender, and logs the size of the image being
    // drawn into, here the whole 64x48 frame.
    c->hooks.add(CameraEvent::AfterOpaque, [&](CameraFrame& f) {
        calls.push_back("hook:afterOpaque " + std::to_string(f.color->width()) + "x" +
                        std::to_string(f.color->height()));
    });
    struct Step {
        const char* what;
        Vec3 position;
        Calls expected;
    };
    // The steps build on each other, because visibility is reported only when it changes: the cube
    // goes behind the camera and gets one invisible call, then moves far to the side, still
    // unseen, and gets none. The call comes after the camera's postRender.
    const Step steps[] = {
        {"first seen",
         {0, 0, 5},
         {"camera:preRender", "hook:afterOpaque 64x48", "camera:postRender", "cube:visible"}},
        {"still seen", {0, 1, 5}, {"camera:preRender", "hook:afterOpaque 64x48", "camera:postRender"}},
        {"behind the camera",
         {0, 0, -5},
         {"camera:preRender", "hook:afterOpaque 64x48", "camera:postRender", "cube:invisible"}},
        {"far to the side", {50, 0, 5}, {"camera:preRender", "hook:afterOpaque 64x48", "camera:postRender"}},
        {"back in view",
         {1, 0, 5},
         {"camera:preRender", "hook:afterOpaque 64x48", "camera:postRender", "cube:visible"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        calls.clear();
        cube->transform()->setPosition(s.position);
        frame();
        EXPECT_EQ(calls, s.expected);
    }
    // Drawn on its own, a camera leaves the visibility alone.
    calls.clear();
    // Turned round, the camera no longer sees the cube at z = 5. A whole frame would now report it
    // invisible; render() alone leaves it marked visible.
    c->transform()->setRotation(Quat::angleAxis(180, {0, 1, 0}));
    c->render();
    EXPECT_EQ(calls, (Calls{"camera:preRender", "hook:afterOpaque 64x48", "camera:postRender"}));
    EXPECT_TRUE(cube->isVisible());
}

// Once meshes, materials and temporaries exist, frames of cameras with hooks, a depth texture
// and an image effect over a few dozen renderers make no heap allocation.
TEST_F(SceneTest, SteadyFramesDoNotAllocate) {
    Calls calls;
    Camera* main = camera("main", {0, 0, 0}, {0, 0, 1});
    main->depthTextureMode = DepthTextureDepth;
    main->gameObject()->addComponent<Listener>(&calls);
    int hookRuns = 0;
    main->hooks.add(CameraEvent::AfterTransparent, [&hookRuns](CameraFrame&) { ++hookRuns; });
    auto invert = std::make_shared<Material>(screenShader(
        "Test/Invert", "", "vec4 c = texture(_MainTex, v_uv); fragColor = vec4(1.0 - c.rgb, 1.0);"));
    main->gameObject()->addComponent<MaterialEffect>(invert);
    Camera* second = camera("second", {0, 0, 0});
    second->setDepth(1);
    second->clearFlags = CameraClearFlags::Depth;
    second->rect = {0, 0, 0.25f, 0.25f};
    auto cube = Mesh::createCube();
    auto glass = unlit({1, 1, 1, 0.5f});
    glass->setRenderQueue(RenderQueue::Transparent);
    // Ten cubes, i = 0, 3, 6 and so on, share the transparent material, and the other twenty have
    // an opaque one each, so both kinds of queue are sorted and drawn. They stand in a grid of 6
    // by 5.
    for (int i = 0; i < 30; ++i) {
        object("cube " + std::to_string(i), cube, i % 3 ? unlit({0, 1, 0}) : glass,
               {static_cast<float>(i % 6) - 2.5f, static_cast<float>(i / 6) - 2.0f, 8}, {0.5f, 0.5f, 0.5f});
    }
    auto renderFrame = [&] {
        device.beginFrame();
        scene.renderFrame();
        device.endFrame();
    };
    // Warm-up: what is created at first use and the buffers that grow to size are paid for before
    // counting starts.
    for (int i = 0; i < 3; ++i) renderFrame();
    // Five frames log ten entries, so the list does not grow while counted. The strings need no
    // heap either: "main:postRender" has 15 characters, which the common standard libraries store
    // inside the string itself. A longer camera name could break the count of zero.
    calls.reserve(calls.size() + 64);
    heapcount::Counts before = heapcount::thisThread();
    for (int i = 0; i < 5; ++i) renderFrame();
    EXPECT_EQ((heapcount::thisThread() - before).news, 0u);
    // Three warm-up frames and five counted ones, so the hook ran once in each.
    EXPECT_EQ(hookRuns, 8);
}

// Calls made while a camera draws may destroy the camera, its effects or the renderers it draws.
class Destroyer : public Behaviour, public ImageEffect {
public:
    // May stay empty; the effect then just copies its source to its destination.
    std::function<void()> act;
    void onRenderImage(const RenderTexturePtr& source, const RenderTexturePtr& destination) override {
        Graphics::blit(source, destination.get());
        // Comes last because it may destroy the object this component belongs to: the image has
        // been passed on by then, and no member may be touched afterwards.
        if (act) act();
    }
};

TEST_F(SceneTest, ACameraDestroyedByItsOwnCallsFinishesItsFrameSafely) {
    Calls calls;
    Camera* doomed = camera("doomed", {0, 0, 0}, {1, 0, 0});
    doomed->gameObject()->addComponent<Listener>(&calls);
    object("quad", Mesh::createQuad(), unlit({0, 1, 0}), {0, 0, 3});
    auto* effect = doomed->gameObject()->addComponent<Destroyer>();
    auto* second = doomed->gameObject()->addComponent<Destroyer>();
    // Removes the camera's object from inside its first effect, while the camera still has a
    // second effect and its postRender call ahead.
    effect->act = [&] { GameObject::destroyImmediate(doomed->gameObject()); };
    second->act = [&] { calls.push_back("second effect ran"); };
    Camera* later = camera("later", {0, 0, 0}, {0, 0, 1});
    later->setDepth(1);
    // Covers only columns 0 to 31, so the right half still shows what the destroyed camera drew.
    later->rect = {0, 0, 0.5f, 1};
    frame();
    EXPECT_EQ(calls, (Calls{"doomed:preRender"})) << "nothing after its object went";
    EXPECT_EQ(pixel(60, 24), kRed) << "what it drew before it went still lands";
    EXPECT_EQ(pixel(4, 24), kBlue) << "the next camera draws";
    frame();
    EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{later});
    // The list was not cleared between the frames, so equal contents mean the second frame added
    // no call.
    EXPECT_EQ(calls, (Calls{"doomed:preRender"}));
}

// The UI paints between the scene's frames with vertex arrays of its own; the meshes drawn in the
// next frame must still bind theirs.
TEST_F(SceneTest, MeshesDrawAfterTheUiPaintedBetweenFrames) {
    camera("camera", {0, 0, 0});
    object("quad", Mesh::createQuad(), unlit({0, 1, 0}), {0, 0, 3});
    // The first round draws the mesh before any UI painting; only the second and third meet what
    // the painter left bound.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        frame();
        EXPECT_EQ(pixel(32, 24), kGreen);
        {
            // The braces end the painter before the pixel is read and before the next scene frame
            // begins.
            GpuPainter painter(device, kWidth, kHeight);
            painter.fillRect({0, 0, 8, 8}, {1, 0, 0, 1});
        }
        // Proves that the painter really drew, without which the next round would test nothing.
        EXPECT_EQ(pixel(2, 2), kRed);
    }
}

}  // namespace
}  // namespace engine::test
