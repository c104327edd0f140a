/*
 * Runs whole frames through the render pipeline and judges them by pixels, by resource counts and
 * by the JSON capture of a frame. A test places a camera and objects, adds passes as lambdas at an
 * event, calls frame(), and then reads the screen or a texture that a pass filled. The lambdas
 * write to locals of the test by reference, so what they record is read after frame() has
 * returned. A capture is begun before the frame it names and finished after it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PipelineFixture.h"

namespace engine::test {
namespace {

// The passes are added in another order than the expected one, so the list matches only if they
// are sorted by event. "late a" and "late b" share an event and have to keep the order in which
// they were added.
TEST_F(PipelineTest, PassesRunByEventWithTiesInEnqueueOrderAtTheirStageOfTheFrame) {
    camera("cam", {0, 0, 0}, {0, 0, 0, 1});
    object("red quad", Mesh::createQuad(), unlit({1, 0, 0, 1}), {0, 0, 5}, {20, 20, 1});
    // Each pass copies the camera colour into a texture of its own, read after the frame.
    std::vector<std::pair<std::string, RenderTexturePtr>> copies;
    // The texture is created and listed when the pass is added, not when it runs, so the inactive
    // pass has an entry too. The returned lambda holds its own shared pointer, which stays valid
    // when `copies` grows and moves its elements.
    auto copyOut = [&](const std::string& name) {
        auto rt = std::make_shared<RenderTexture>(kWidth, kHeight);
        copies.emplace_back(name, rt);
        return [rt](CommandBuffer& cmd, RenderingData&) { cmd.blit({}, rt); };
    };
    add("late a", RenderPassEvent::AfterRenderingTransparents, copyOut("late a"));
    add("first", RenderPassEvent::BeforeRendering, copyOut("first"));
    add("late b", RenderPassEvent::AfterRenderingTransparents, copyOut("late b"));
    add("prepass", RenderPassEvent::AfterRenderingPrePasses, copyOut("prepass"));
    // An event can be a plain number; 510 has to sort behind both AfterRenderingTransparents
    // passes.
    add("late c", 510, copyOut("late c"));
    // Shares its event with "first", so its name would turn up in the captured order if inactive
    // passes ran.
    auto off = add("inactive", RenderPassEvent::BeforeRendering, copyOut("inactive"));
    off->SetActive(false);

    // The capture is requested by frame number, here that of the next frame, so this has to come
    // before frame().
    pipeline.beginCapture(engine.time().frameCount() + 1);
    frame();
    nlohmann::ordered_json capture = pipeline.finishCapture();
    ASSERT_EQ(capture["cameras"].size(), 1u) << capture.dump(1);
    std::vector<std::string> order;
    for (const auto& p : capture["cameras"][0]["passes"]) order.push_back(p["pass"]);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "prepass", "late a", "late b", "late c"}));

    auto at = [&](const std::string& name) {
        for (auto& [n, rt] : copies)
            if (n == name) return pixelOf(*rt, kWidth / 2, kHeight / 2);
        return Color32{};
    };
    EXPECT_TRUE(near(at("first"), kBlack)) << "before rendering nothing is drawn";
    EXPECT_TRUE(near(at("prepass"), kBlack)) << "after the depth pre-pass the opaques are not drawn yet";
    EXPECT_TRUE(near(at("late a"), kRed)) << "after transparents the scene is drawn";
    EXPECT_TRUE(near(pixel(kWidth / 2, kHeight / 2), kRed));
    EXPECT_EQ(off->creates, 1) << "building the renderer builds every feature";
    off->SetActive(true);
    EXPECT_EQ(off->creates, 2) << "enabling builds it again";
    off->SetActive(true);
    EXPECT_EQ(off->creates, 2) << "an active feature is not rebuilt by enabling";
}

TEST_F(PipelineTest, TemporariesNotReleasedGoBackAfterTheCameraAndTheirNamesUnbind) {
    camera("cam", {0, 0, 0});
    const int kept = Shader::propertyToID("_KeptTex"), released = Shader::propertyToID("_GoneTex");
    size_t liveDuringPass = 0;
    add("temps", RenderPassEvent::BeforeRendering, [&](CommandBuffer& cmd, RenderingData&) {
        cmd.getTemporaryRT(kept, 16, 8, 0, FilterMode::Bilinear);
        cmd.getTemporaryRT(released, 4, 4);
        cmd.releaseTemporaryRT(released);
    });
    // Counts while the camera is still rendering; after the frame the count is 0 and could not
    // show how long the texture lived.
    add("later", RenderPassEvent::AfterRenderingTransparents,
        [&](CommandBuffer&, RenderingData&) { liveDuringPass = pipeline.context().temporaryCount(); });
    // The baseline that the in-use count must come back to, taken before a frame has run the
    // passes.
    const size_t before = device.temporaries().inUseCount();
    pipeline.beginCapture(engine.time().frameCount() + 1);
    frame();
    nlohmann::ordered_json capture = pipeline.finishCapture();
    EXPECT_EQ(liveDuringPass, 1u) << "the kept temporary lives through the camera's later passes";
    EXPECT_EQ(device.temporaries().inUseCount(), before);
    EXPECT_EQ(pipeline.context().temporaryCount(), 0u);
    EXPECT_FALSE(Shader::getGlobalTexture("_KeptTex")) << "its global name goes with it";
    const auto& temps = capture["cameras"][0]["temporaries"];
    // Both requests are listed in the order they were made, the released one included. returnedBy
    // tells a release by the pass itself from the clean-up at the camera's end.
    ASSERT_EQ(temps.size(), 2u) << capture.dump(1);
    EXPECT_EQ(temps[0]["name"], "_KeptTex");
    EXPECT_EQ(temps[0]["width"], 16);
    EXPECT_EQ(temps[0]["filter"], "Bilinear");
    EXPECT_EQ(temps[0]["returnedBy"], "camera");
    EXPECT_EQ(temps[1]["name"], "_GoneTex");
    EXPECT_EQ(temps[1]["returnedBy"], "pass");

    // Steady frames reuse the pool's textures.
    frame();
    frame();
    // The pass leaves one texture unreleased per frame, so without the return at the camera's end
    // the count would stand 3 above the baseline after these three frames.
    EXPECT_EQ(device.temporaries().inUseCount(), before);
}

TEST_F(PipelineTest, AGlobalTextureSetByOneBufferIsSampledByALaterPass) {
    camera("cam", {0, 0, 0}, {0, 0, 1, 1});
    auto shader = screenShader("Test/SampleStash", "uniform sampler2D _Stash;",
                               "fragColor = texture(_Stash, v_uv) + vec4(0.0, 1.0, 0.0, 0.0);");
    ASSERT_TRUE(shader);
    auto material = std::make_shared<Material>(shader);
    const int stash = Shader::propertyToID("_Stash"), scratch = Shader::propertyToID("_Scratch");
    auto red = std::make_shared<RenderTexture>(8, 8);
    // Draws into a texture of its own, so the camera's picture stays as it was; the global binding
    // is all that links this pass to the next one.
    add("publish", RenderPassEvent::AfterRenderingOpaques, [&](CommandBuffer& cmd, RenderingData&) {
        cmd.setRenderTarget(red);
        cmd.clearRenderTarget(false, true, {1, 0, 0, 1});
        cmd.setGlobalTexture(stash, red);
    });
    // The result goes through a temporary because the camera's colour should not be source and
    // target of the same blit.
    add("use", RenderPassEvent::AfterRenderingTransparents, [&](CommandBuffer& cmd, RenderingData& d) {
        cmd.getTemporaryRT(scratch, d.cameraData.cameraTargetDescriptor);
        cmd.blit({}, RenderTargetIdentifier::temporary(scratch), material.get());
        cmd.blit(RenderTargetIdentifier::temporary(scratch), {});
    });
    frame();
    // (1, 0, 0, 1) + (0, 1, 0, 0) gives yellow. None of the blue background is left, as the shader
    // does not sample the blit's source.
    EXPECT_TRUE(near(pixel(3, 3), kYellow)) << "the stash (red) plus the shader's green";
}

TEST_F(PipelineTest, ACameraWithoutPassesDrawsWithoutThePipelineAndAFailingPassLeavesTheOthers) {
    camera("cam", {0, 0, 0}, {0, 1, 0, 1});
    std::vector<std::string> logged;
    engine.log().subscribe([&](const std::string& m, const std::string&, LogType) { logged.push_back(m); });
    frame();
    EXPECT_TRUE(near(pixel(1, 1), kGreen));

    // Event 0 sorts before 500, so the throw happens ahead of the pass that must still run.
    add("throws", 0, [](CommandBuffer&, RenderingData&) { throw std::runtime_error("pass broke"); });
    bool ran = false;
    add("runs", 500, [&](CommandBuffer&, RenderingData&) { ran = true; });
    frame();
    EXPECT_TRUE(ran);
    // Guards the call of back() below, which is undefined on an empty vector.
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("pass broke"), std::string::npos);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

TEST_F(PipelineTest, DrawRenderersDrawsOnlyTheChosenLayersWithTheOverrideMaterialAndDrawMeshItsMesh) {
    Camera* cam = camera("cam", {0, 0, 0});
    cam->orthographic = true;
    cam->orthographicSize = kHeight / 2.0f;  // a world unit a pixel
    object("left", Mesh::createQuad(), unlit({1, 0, 0, 1}), {-16, 0, 5}, {8, 8, 1}, 0);
    object("right", Mesh::createQuad(), unlit({0, 0, 1, 1}), {16, 0, 5}, {8, 8, 1}, 1);
    auto green = unlit({0, 1, 0, 1});
    auto yellow = unlit({1, 1, 0, 1});
    auto quad = Mesh::createQuad();
    auto out = std::make_shared<RenderTexture>(kWidth, kHeight);
    const int layers = Shader::propertyToID("_Layers");
    add("layers", RenderPassEvent::AfterRenderingTransparents, [&](CommandBuffer& cmd, RenderingData& d) {
        RenderTextureDescriptor desc = d.cameraData.cameraTargetDescriptor;
        cmd.getTemporaryRT(layers, desc);
        // The clear and the draws that follow go to the temporary, which leaves the camera's own
        // picture as the scene pass made it.
        cmd.setRenderTarget(RenderTargetIdentifier::temporary(layers));
        cmd.clearRenderTarget(true, true, {0, 0, 0, 1});
        // 1 << 1 is the mask of layer 1 alone, which holds "right"; its blue material gives way to
        // the green one.
        cmd.drawRenderers(1 << 1, green.get());
        // The mesh is scaled first and then moved, so it sits 16 units up. The other order would
        // scale the offset too, to 64 units, out of view.
        cmd.drawMesh(*quad, Matrix4x4::translate({0, 16, 5}) * Matrix4x4::scale({4, 4, 1}), yellow.get());
        // The temporary goes back to the pool after the camera, so its content is copied to a
        // texture the test owns.
        cmd.blit(RenderTargetIdentifier::temporary(layers), out);
    });
    frame();
    EXPECT_TRUE(near(pixel(16, 24), kRed)) << "the camera drew the scene as usual";
    EXPECT_TRUE(near(pixel(48, 24), kBlue));
    EXPECT_TRUE(near(pixelOf(*out, 48, 24), kGreen)) << "layer 1 with the override material";
    EXPECT_TRUE(near(pixelOf(*out, 16, 24), kBlack)) << "layer 0 left out";
    // Rows count from the top: y = 0 lies on row 24, so 16 units up is row 8.
    EXPECT_TRUE(near(pixelOf(*out, 32, 8), kYellow)) << "the mesh, 16 units up";
}

}  // namespace
}  // namespace engine::test
