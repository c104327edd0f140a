#include "player/Player.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/SceneRenderer.h"
#include "engine/gfx/ScreenCapture.h"
#include "engine/gfx/window/SdlWindow.h"
#include "engine/pipeline/RenderPipeline.h"
#include "engine/pipeline/RenderPipelineAsset.h"
#include "engine/platform/JavaBridge.h"
#include "engine/ui/UiCompositor.h"
#include "player/BuiltinShaders.h"
#include "player/GraphicsContext.h"
#include "player/PipelineSettings.h"
#include "player/Scenes.h"
#include "player/Signals.h"
#include "player/StandInActivity.h"
#include "player/TestHarness.h"
#include "shell/boot/BootState.h"

namespace player {

namespace {

int fatal(const std::string& message) {
    std::fprintf(stderr, "shellplayer: %s\n", message.c_str());
    return 1;
}

engine::EngineOptions engineOptions(const PlayerOptions& options) {
    engine::EngineOptions eo;
    eo.platform = options.platform;
    eo.dataFolder = options.dataFolder;
    eo.persistentFolder = options.persistentFolder;
    eo.screenWidth = options.width;
    eo.screenHeight = options.height;
    eo.manualClock = options.manualClock;
    eo.logFile = options.persistentFolder + "/Player.log";
    return eo;
}

// The shaders, the stand-in Java side on android, and the pipeline settings: what the first
// frame needs before any scene is built.
void prepareRendering(engine::Engine& engine, const PlayerOptions& options) {
    loadBuiltinShaders(engine);
    if (options.platform == engine::PlatformKind::Android) {
        engine::JavaPlayerClass::setCurrentActivity(std::make_shared<StandInActivity>());
    }
    loadPipelineSettings(engine);
}

// What draws a frame: the cameras through the render pipeline first, the UI on top.
struct FrameStages {
    engine::SceneRenderer cameras;
    engine::RenderPipeline pipeline;
    engine::ui::UiCompositor compositor;

    FrameStages(engine::Engine& engine, engine::GraphicsDevice& device, const PlayerOptions& options)
        : cameras(engine), pipeline(engine), compositor(engine, device) {
        cameras.setStages(&pipeline);
        if (options.captureFrame) pipeline.captureFrame(*options.captureFrame, options.captureFile);
        compositor.setSceneRenderer(&cameras);
        engine.setRenderer(&compositor);
    }
};

// A scene that cannot be built stops the player (the engine itself reports it and goes on).
bool buildFailed(engine::Engine& engine) {
    return !engine.scenes().buildError().empty();
}

// A game test: its files go beside the report (or into the working folder).
std::unique_ptr<TestHarness> startTest(engine::Engine& engine, const PlayerOptions& options) {
    if (options.testScript.empty()) return nullptr;
    std::string output = options.report.empty()
                             ? std::string(".")
                             : std::filesystem::absolute(options.report).parent_path().string();
    return std::make_unique<TestHarness>(engine, options.testScript, output);
}

void runFrames(engine::Engine& engine, engine::GraphicsDevice& device, engine::window::SdlWindow* window,
               TestHarness* test, const PlayerOptions& options, const std::function<void(int64_t)>& watcher) {
    const auto frames =
        test && !options.frames ? std::optional<int64_t>(TestHarness::kDefaultRunFrames) : options.frames;
    // Between two frames: the window's events, then the signals; then the last frame is shown,
    // unless the run stops, whose captures read it first.
    engine.run(frames, [&engine, &device, window, test, &watcher] {
        if (watcher) watcher(engine.time().frameCount());
        if (window) window->pumpEvents(engine);
        if (test && test->betweenFrames()) return true;
        collectSignals();
        if (int request = takePauseRequest(); request >= 0) engine.setPaused(request == 1);
        const bool stopping = stopRequested() || buildFailed(engine) || engine.application().quitRequested();
        if (!stopping) device.present();
        return stopping;
    });
}

// The screenshot and the frame capture asked for; false (said on stderr) when the capture
// cannot be written.
bool writeCaptures(engine::Engine& engine, engine::RenderPipeline& pipeline, const PlayerOptions& options) {
    if (!options.screenshot.empty() && !buildFailed(engine)) {
        engine::ScreenCapture::captureScreenshot(options.screenshot);
    }
    if (options.captureFrame) {
        std::string error;
        if (!pipeline.captureWritten() && !pipeline.writeCapture(&error)) {
            fatal(error);
            return false;
        }
    }
    return true;
}

// The test's verdict, reported: its exit code, or nothing (said on stderr) when the report
// cannot be written.
std::optional<int> finishTest(TestHarness& test, const PlayerOptions& options) {
    const TestRun& run = test.finish();
    if (!options.report.empty() && !writeJunitXml(run, options.report)) {
        fatal("cannot write the report '" + options.report + "'");
        return std::nullopt;
    }
    std::fprintf(stderr, "shellplayer: test %s: %zu checks, %d failed\n", run.suite.c_str(),
                 run.checks.size(), run.failures());
    return run.passed() ? 0 : 1;
}

void stop(engine::Engine& engine, FrameStages& stages) {
    engine.shutdown();
    engine.setRenderer(nullptr);
    stages.cameras.setStages(nullptr);
    engine::GraphicsSettings::setCurrentRenderPipeline(nullptr);
    engine::JavaPlayerClass::setCurrentActivity(nullptr);
}

int exitCode(engine::Engine& engine, int testExit) {
    if (buildFailed(engine)) return fatal(engine.scenes().buildError());
    // A boot that stopped for good is a failed start, not a normal stop.
    if (const std::string& reason = LuaFramework::BootState::stopReason(); !reason.empty()) {
        return fatal("the boot stopped: " + reason);
    }
    // A game that quits with a code (a script-level test game, say) passes it on.
    if (testExit != 0) return testExit;
    return engine.application().exitCode();
}

int play(const PlayerOptions& options, const std::function<void(int64_t)>& watcher) {
    // The context first: without one there is nothing to run the game on.
    engine::window::SdlWindow* window = nullptr;
    std::unique_ptr<engine::gl::GlContext> context = openGraphicsContext(options, window);
    // The device outlives the engine, so that the GPU parts of what the engine holds (its
    // objects, shader library, glyph atlas) are freed while their context is current.
    engine::GraphicsDevice device(std::move(context), options.width, options.height);
    engine::Engine engine(engineOptions(options));
    registerScenes(engine);
    const std::string scene = options.scene.empty() ? startSceneName(engine) : options.scene;
    if (!engine.scenes().hasScene(scene)) return fatal("unknown --scene '" + scene + "'");
    engine.log().log("Graphics: " + describeGraphics(device, window));
    // The Java side's way back into the game; on android the player is that side too.
    engine::JavaPlayerClass::Attachment javaPlayer(engine);
    prepareRendering(engine, options);
    FrameStages stages(engine, device, options);
    // The screen takes the window's size before the first frame.
    if (window) window->pumpEvents(engine);

    engine.scenes().loadScene(scene);
    std::unique_ptr<TestHarness> test = startTest(engine, options);
    runFrames(engine, device, window, test.get(), options, watcher);

    if (!writeCaptures(engine, stages.pipeline, options)) return 1;
    int testExit = 0;
    if (test) {
        std::optional<int> verdict = finishTest(*test, options);
        if (!verdict) return 1;
        testExit = *verdict;
    }
    stop(engine, stages);
    return exitCode(engine, testExit);
}

}  // namespace

int Player::run() {
    // Before anything slow (the GPU context, say), so that an interrupt during start-up still
    // ends the run through the frame loop.
    installSignalHandlers();
    std::error_code ec;
    std::filesystem::create_directories(options_.persistentFolder, ec);
    if (ec)
        return fatal("cannot create the persistent folder '" + options_.persistentFolder +
                     "': " + ec.message());
    try {
        return play(options_, watcher_);
    } catch (const std::exception& e) {
        return fatal(e.what());
    }
}

}  // namespace player
