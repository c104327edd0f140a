/*
 * Renders small scenes with the camera blur and the radial blur installed in the renderer, and
 * checks them from two sides: the commands recorded for a frame, read as JSON, and the red channel
 * of the rendered pixels. A test sets up a camera, adds the effects, usually switches one off to
 * study the other, and steers what is left through a volume profile. The effects have to be added
 * before either feature pointer is used. Parameters may change between frames, and each new frame
 * shows the change.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../../../engine/pipeline/PipelineFixture.h"
#include "engine/pipeline/Volume.h"
#include "engine/pipeline/VolumeProfile.h"
#include "shell/render/pipeline/CameraBlur.h"
#include "shell/render/pipeline/CameraBlurRenderFeature.h"
#include "shell/render/pipeline/RadiaBlurGlobal.h"
#include "shell/render/pipeline/RadiaBlurVolumeFeature.h"
#include "shell/render/pipeline/VolumeComponents.h"

namespace engine::test {
namespace {

using json = nlohmann::ordered_json;

class EffectsTest : public PipelineTest {
protected:
    // Only messages of type Error are kept, so a test can count them or demand that there are
    // none.
    EffectsTest() {
        registerShellVolumeComponents();
        engine.log().subscribe([this](const std::string& m, const std::string&, LogType type) {
            if (type == LogType::Error) errors.push_back(m);
        });
    }

    // The two effects in the renderer, the camera blur after the scene unless told otherwise.
    void addEffects(int blurEvent = RenderPassEvent::AfterRenderingTransparents, bool radialMaterial = true) {
        blur = std::make_shared<CameraBlurRenderFeature>();
        blur->settings.m_renderPassEvent = blurEvent;
        radial = std::make_shared<RadiaBlurVolumeFeature>();
        // Without a material the feature is still installed, which is the state that the
        // missing-material test needs.
        if (radialMaterial)
            radial->RadialBlurMat = std::make_shared<Material>(Shader::find("Hidden/RadiaBlur"));
        data->rendererFeatures.push_back(blur);
        data->rendererFeatures.push_back(radial);
    }

    // A global volume whose profile the test fills in.
    std::shared_ptr<VolumeProfile> globalVolume() {
        auto profile = std::make_shared<VolumeProfile>();
        auto* v = GameObject::create("global volume")->addComponent<Volume>();
        // The volume and the caller share one profile, so an override set after this call still
        // takes effect in the next frame.
        v->sharedProfile = profile;
        return profile;
    }

    Camera* orthoCamera(const std::string& name = "cam") {
        Camera* c = camera(name, {0, 0, 0});
        c->orthographic = true;
        c->orthographicSize = kHeight / 2.0f;  // one world unit a pixel, the origin in the middle
        return c;
    }

    json captured() {
        // The capture is armed for the frame about to be rendered, hence the count plus one. It
        // has to begin before frame() and finish after it.
        pipeline.beginCapture(engine.time().frameCount() + 1);
        frame();
        return pipeline.finishCapture();
    }

    // The commands that the buffers of `pass` recorded on the first camera.
    static std::vector<json> commandsOf(const json& capture, const std::string& pass, size_t camera = 0) {
        std::vector<json> out;
        // Buffers of other passes are skipped and the rest joined in capture order, so a pass that
        // splits its work over several buffers still reads as one sequence. The camera index picks
        // whose buffers are read.
        for (const auto& b : capture["cameras"][camera]["buffers"]) {
            if (b["pass"] != pass) continue;
            for (const auto& c : b["commands"]) out.push_back(c);
        }
        return out;
    }
    // Keeps the order, so an index counts only commands of this kind: element 2 of the blits is
    // the third blit, whatever was recorded in between.
    static std::vector<json> ops(const std::vector<json>& commands, const std::string& op) {
        std::vector<json> out;
        for (const auto& c : commands)
            if (c["op"] == op) out.push_back(c);
        return out;
    }
    static std::vector<std::string> passes(const json& capture, size_t camera = 0) {
        std::vector<std::string> out;
        for (const auto& p : capture["cameras"][camera]["passes"]) out.push_back(p["pass"]);
        return out;
    }

    // Both pointers are null until addEffects() runs. They stay here so that a test can switch a
    // feature off or look into its pass after a frame.
    std::shared_ptr<CameraBlurRenderFeature> blur;
    std::shared_ptr<RadiaBlurVolumeFeature> radial;
    // Grows over all frames of a test and is not cleared between them.
    std::vector<std::string> errors;
};

TEST_F(EffectsTest, CameraBlurRecordsItsSixBlitsOnlyWhenBothAmountsArePositiveAndTheComponentIsOn) {
    orthoCamera();
    addEffects();
    // With the radial feature off, the list of passes can be compared as a whole.
    radial->SetActive(false);
    CameraBlur& cb = globalVolume()->add<CameraBlur>();
    struct Case {
        float x, y;
        bool active;
        size_t blits;
    } cases[] = {{3, 0, true, 0}, {0, 3, true, 0}, {0, 0, true, 0}, {2, 3, false, 0}, {2, 3, true, 6}};
    // One positive amount is not enough, as the first two rows show. The fourth row has the same
    // amounts as the last, so only the component's switch can explain its missing blits. The six
    // blits are one copy in, four blur steps and one copy back.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " active " << c.active);
        cb.blurAmountX.override(c.x);
        cb.blurAmountY.override(c.y);
        cb.active = c.active;
        json capture = captured();
        EXPECT_EQ(passes(capture), std::vector<std::string>{"CameraBlurRenderPass"})
            << "the pass runs and decides";
        EXPECT_EQ(ops(commandsOf(capture, "CameraBlurRenderPass"), "blit").size(), c.blits)
            << capture.dump(1);
    }
}

TEST_F(EffectsTest, CameraBlurSequenceUsesQuarterTemporariesAndStepsOfTheScreenWidthAtAnyRenderScale) {
    orthoCamera();
    addEffects();
    radial->SetActive(false);
    CameraBlur& cb = globalVolume()->add<CameraBlur>();
    cb.blurAmountX.override(2);
    cb.blurAmountY.override(3);
    const float W = kWidth, H = kHeight;
    // The render scale changes the size of the temporaries but not the offsets: the expected
    // offsets divide by the full kWidth and kHeight in both rounds.
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << "render scale " << scale);
        asset->setRenderScale(scale);
        std::vector<json> cmds = commandsOf(captured(), "CameraBlurRenderPass");
        std::vector<std::string> sequence;
        for (const auto& c : cmds) {
            std::string op = c["op"];
            // Written as source>destination, with " blur" added when a material is used, which
            // tells the four blur steps from the plain copies at either end.
            if (op == "blit")
                op += " " + std::string(c["source"]) + ">" + std::string(c["destination"]) +
                      (c.contains("material") ? " blur" : "");
            if (op == "getTemporary" || op == "setGlobalVector" || op == "beginSample" || op == "endSample")
                op += " " + std::string(c["name"]);
            sequence.push_back(op);
        }
        // The steps bounce between the two temporaries, each after its own offset is set. Four
        // steps are an even number, so the result ends in _BlurRT1, and the copy back has to read
        // from there.
        EXPECT_EQ(sequence,
                  (std::vector<std::string>{
                      "beginSample CameraBlur", "getTemporary _BlurRT1", "getTemporary _BlurRT2",
                      "blit camera>_BlurRT1", "setGlobalVector offsets", "blit _BlurRT1>_BlurRT2 blur",
                      "setGlobalVector offsets", "blit _BlurRT2>_BlurRT1 blur", "setGlobalVector offsets",
                      "blit _BlurRT1>_BlurRT2 blur", "setGlobalVector offsets", "blit _BlurRT2>_BlurRT1 blur",
                      "blit _BlurRT1>camera", "endSample CameraBlur"}));
        std::vector<json> temps = ops(cmds, "getTemporary");
        ASSERT_EQ(temps.size(), 2u);
        // The scaled size is cut to an integer before the integer division by 4. A width of 64 at
        // scale 0.5 gives 32 and then 8.
        EXPECT_EQ(temps[0]["width"], static_cast<int>(kWidth * scale) / 4);
        EXPECT_EQ(temps[0]["height"], static_cast<int>(kHeight * scale) / 4);
        EXPECT_EQ(temps[0]["filter"], "Bilinear");
        std::vector<json> offsets = ops(cmds, "setGlobalVector");
        ASSERT_EQ(offsets.size(), 4u);
        // Each vector moves along one axis only, across and then down, and the second round
        // doubles the distance: 2 and 3 become 4 and 6.
        const std::vector<std::vector<float>> expected{
            {2 / W, 0, 0, 0}, {0, 3 / H, 0, 0}, {4 / W, 0, 0, 0}, {0, 6 / H, 0, 0}};
        for (size_t i = 0; i < 4; ++i) {
            for (size_t k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(offsets[i]["value"][k].get<float>(), expected[i][k]);
        }
    }
}

TEST_F(EffectsTest, SceneViewCamerasGetTheRadialBlurButNeverTheCameraBlur) {
    Camera* game = orthoCamera("game");
    Camera* editor = orthoCamera("scene view");
    editor->cameraType = CameraType::SceneView;
    // The higher depth puts this camera second in the capture, which the indices below rely on.
    editor->setDepth(1);
    addEffects();
    json capture = captured();
    ASSERT_EQ(capture["cameras"].size(), 2u);
    EXPECT_EQ(capture["cameras"][0]["camera"], "game");
    EXPECT_EQ(passes(capture, 0), (std::vector<std::string>{"CameraBlurRenderPass", "RadiaBlurVolumePass"}));
    EXPECT_EQ(capture["cameras"][1]["type"], "SceneView");
    EXPECT_EQ(passes(capture, 1), std::vector<std::string>{"RadiaBlurVolumePass"});
    (void)game;
}

// No volume exists here, so the pass works from the default values of the component, and those
// leave the effect on.
TEST_F(EffectsTest, DefaultRadialBlurStillRunsWithItsDefaultsAndReleasesItsTemporaries) {
    orthoCamera();
    addEffects();
    blur->SetActive(false);
    json capture = captured();
    std::vector<json> cmds = commandsOf(capture, "RadiaBlurVolumePass");
    ASSERT_EQ(capture["cameras"][0]["buffers"].back()["name"], "径向模糊");
    std::vector<json> blits = ops(cmds, "blit");
    ASSERT_EQ(blits.size(), 4u) << capture.dump(1);
    const std::vector<std::vector<std::string>> route{
        {"camera", "Temp1"}, {"camera", "_SourceTex"}, {"Temp1", "_BlurTex"}, {"_BlurTex", "camera"}};
    // The two copies have no material and report -1. Shader pass 0 turns Temp1 into _BlurTex, and
    // shader pass 1 writes the result back to the camera.
    const int shaderPass[] = {-1, -1, 0, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(blits[i]["source"], route[i][0]);
        EXPECT_EQ(blits[i]["destination"], route[i][1]);
        EXPECT_EQ(blits[i]["pass"], shaderPass[i]);
        EXPECT_EQ(blits[i].contains("material"), i >= 2);
    }
    const json& p = blits[2]["material"]["properties"];
    EXPECT_EQ(blits[2]["material"]["shader"], "Hidden/RadiaBlur");
    EXPECT_FLOAT_EQ(p["_RadiaBlurX"].get<float>(), 0.5f);
    EXPECT_FLOAT_EQ(p["_RadiaBlurY"].get<float>(), 0.5f);
    EXPECT_EQ(p["_RadiaBlurLoop"], 1);
    EXPECT_FLOAT_EQ(p["_RadiaBlurBlur"].get<float>(), 0);
    EXPECT_FLOAT_EQ(p["_RadiaBlurDownsample"].get<float>(), 1);
    EXPECT_FLOAT_EQ(p["_RadiaBlurInstensity"].get<float>(), 0.5f);
    std::vector<json> temps = ops(cmds, "getTemporary");
    ASSERT_EQ(temps.size(), 3u);
    // The default downsample is 1, so all three temporaries have the full width.
    for (const auto& t : temps) {
        EXPECT_EQ(t["width"], kWidth);
        EXPECT_EQ(t["depth"], 0);
        EXPECT_EQ(t["filter"], "Bilinear");
        EXPECT_EQ(t["format"], "ARGB32");
    }
    // The capture notes who gave each temporary back, and anything but the pass itself fails.
    for (const auto& t : capture["cameras"][0]["temporaries"]) EXPECT_EQ(t["returnedBy"], "pass") << t.dump();
    EXPECT_TRUE(errors.empty());
}

TEST_F(EffectsTest, RadialLoopAndDownsampleAreTruncatedTowardZeroOnTheirWayToTheShader) {
    Camera* cam = orthoCamera();
    addEffects();
    blur->SetActive(false);
    RadiaBlurGlobal& rb = globalVolume()->add<RadiaBlurGlobal>();
    // The setter changes the value but leaves the flag alone. Without the flag the stack would
    // keep the default loop of 1 in every round.
    rb.RadiaBlurLoop.overrideState = true;
    struct Case {
        float loop;
        int expected;
    } cases[] = {{2.9f, 2}, {-1.5f, -1}, {0.99f, 0}, {7, 7}};
    // The row with -1.5 tells truncation from rounding down, which would give -2, and 2.9 rules
    // out rounding to the nearest.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        rb.setRadiaBlurLoop(c.loop);
        EXPECT_FLOAT_EQ(rb.RadiaBlurLoop.value(), c.loop) << "stored as given";
        std::vector<json> blits = ops(commandsOf(captured(), "RadiaBlurVolumePass"), "blit");
        ASSERT_EQ(blits.size(), 4u);
        EXPECT_EQ(blits[3]["material"]["properties"]["_RadiaBlurLoop"], c.expected);
    }

    // A downsample of 3 on a 1080 x 2340 target.
    cam->targetTexture = std::make_shared<RenderTexture>(1080, 2340, 24);
    // 3.7 is cut to 3 before the division, so Temp1 becomes 1080 / 3 = 360 by 2340 / 3 = 780.
    // Dividing by 3.7 itself would give a width of about 291.
    rb.RadiaBlurDownsample.override(3.7f);
    std::vector<json> cmds = commandsOf(captured(), "RadiaBlurVolumePass");
    std::vector<json> temps = ops(cmds, "getTemporary");
    ASSERT_EQ(temps.size(), 3u);
    EXPECT_EQ(temps[0]["name"], "Temp1");
    EXPECT_EQ(temps[0]["width"], 360);
    EXPECT_EQ(temps[0]["height"], 780);
    // Only Temp1 shrinks with the downsample; this second temporary keeps the width of the target.
    EXPECT_EQ(temps[1]["width"], 1080);
    EXPECT_FLOAT_EQ(ops(cmds, "blit")[2]["material"]["properties"]["_RadiaBlurDownsample"].get<float>(), 3);
    EXPECT_EQ(radial->m_ScriptablePass->ssW, 360);
    EXPECT_EQ(radial->m_ScriptablePass->ssH, 780);
}

TEST_F(EffectsTest, AMissingRadialMaterialLogsOncePerCameraPerFrameAndDrawsNothing) {
    orthoCamera("a");
    orthoCamera("b");
    addEffects(RenderPassEvent::AfterRenderingTransparents, false);
    blur->SetActive(false);
    json capture = captured();
    // captured() has already rendered one frame. This second one shows that the message comes back
    // in each frame.
    frame();
    const std::string message = "径向模糊材质球丢失!";
    EXPECT_EQ(std::count(errors.begin(), errors.end(), message), 4) << "two cameras, two frames";
    // The total equals the count of the expected message, so nothing else went wrong.
    EXPECT_EQ(errors.size(), 4u);
    ASSERT_EQ(capture["cameras"].size(), 2u);
    // The radial pass is not even queued without its material, unlike the camera blur, whose pass
    // runs and then decides.
    EXPECT_TRUE(capture["cameras"][0]["passes"].empty());
    EXPECT_TRUE(capture["cameras"][0]["buffers"].empty());
}

// Brightness of the red channel, row 0 on top.
int red(Color32 c) {
    return c.r;
}

TEST_F(EffectsTest, CameraBlurSoftensASharpEdgeAcrossAndAlong) {
    orthoCamera();
    // A white square over x 24..39 and y 16..31 of the frame.
    object("square", Mesh::createQuad(), unlit({1, 1, 1, 1}), {0, 0, 5}, {16, 16, 1});
    addEffects();
    radial->SetActive(false);
    CameraBlur& cb = globalVolume()->add<CameraBlur>();
    // Both amounts are still 0, so this frame gives the unblurred edges to compare with.
    frame();
    // Column 23 is the last one outside the square and 24 the first inside. Rows 15 and 16 do the
    // same for the top edge.
    const int sharpX = std::abs(red(pixel(23, 24)) - red(pixel(24, 24)));
    const int sharpY = std::abs(red(pixel(32, 15)) - red(pixel(32, 16)));
    ASSERT_GT(sharpX, 200);
    ASSERT_GT(sharpY, 200);
    cb.blurAmountX.override(3);
    cb.blurAmountY.override(3);
    frame();
    const int softX = std::abs(red(pixel(23, 24)) - red(pixel(24, 24)));
    const int softY = std::abs(red(pixel(32, 15)) - red(pixel(32, 16)));
    EXPECT_LT(softX, sharpX / 2);
    EXPECT_LT(softY, sharpY / 2);
    // Column 21 lies three pixels outside the square, and row 13 below lies three above it, so
    // light there can only come from the blur.
    EXPECT_GT(red(pixel(21, 24)), 10) << "light spreads out across the left edge";
    EXPECT_GT(red(pixel(32, 13)), 10) << "and across the top edge";
}

TEST_F(EffectsTest, RadialBlurSmearsAlongTheRayFromItsCentreAndNotAcrossIt) {
    orthoCamera();
    // A white square right of the middle, over x 47..52 and y 21..26 of the frame.
    object("square", Mesh::createQuad(), unlit({1, 1, 1, 1}), {18, 0, 5}, {6, 6, 1});
    addEffects();
    blur->SetActive(false);
    RadiaBlurGlobal& rb = globalVolume()->add<RadiaBlurGlobal>();
    // At intensity 0 the picture stays sharp and serves as the baseline. The square is centred on
    // column 32 + 18 = 50, so column 57 is five past its right edge at 52, and row 17 is four
    // above its top edge at 21.
    rb.RadiaBlurInstensity.override(0);
    frame();
    ASSERT_EQ(red(pixel(50, 24)), 255);
    ASSERT_EQ(red(pixel(57, 24)), 0);
    ASSERT_EQ(red(pixel(50, 17)), 0);
    // The centre is still at the default 0.5, 0.5, the middle of the frame. The ray through the
    // square therefore runs level along row 24, with pixel (57, 24) on it and (50, 17) off to the
    // side.
    rb.RadiaBlurInstensity.override(1);
    rb.RadiaBlurLoop.override(8);
    rb.RadiaBlurBlur.override(0.03f);
    frame();
    EXPECT_GT(red(pixel(57, 24)), 40) << "outward along the ray the square smears";
    EXPECT_LT(red(pixel(50, 17)), 10) << "across the ray it does not";
    EXPECT_GT(red(pixel(50, 24)), 200);

    // The centre moves the smear: with it right of the square, the square smears leftward.
    rb.RadiaBlurX.override(1.0f);
    // The smear points away from the centre, which now sits at the right border. Column 44, three
    // left of the square's edge at 47, lights up, and column 57 goes dark again.
    frame();
    EXPECT_GT(red(pixel(44, 24)), 40);
    EXPECT_LT(red(pixel(57, 24)), 10);
}

}  // namespace
}  // namespace engine::test
