#include "player/Player.h"

#include <cstdio>
#include <exception>
#include <filesystem>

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

    engine::EngineOptions eo;
    eo.platform = options_.platform;
    eo.dataFolder = options_.dataFolder;
    eo.persistentFolder = options_.persistentFolder;
    eo.screenWidth = options_.width;
    eo.screenHeight = options_.height;
    eo.manualClock = options_.manualClock;
    eo.logFile = options_.persistentFolder + "/Player.log";

    try {
        // The context first: without one there is nothing to run the game on.
        engine::window::SdlWindow* window = nullptr;
        std::unique_ptr<engine::gl::GlContext> context = openGraphicsContext(options_, window);
        // The device outlives the engine, so that the GPU parts of what the engine holds (its
        // objects, shader library, glyph atlas) are freed while their context is current.
        engine::GraphicsDevice device(std::move(context), options_.width, options_.height);
        engine::Engine engine(eo);
        registerScenes(engine);
        const std::string scene = options_.scene.empty() ? startSceneName(engine) : options_.scene;
        if (!engine.scenes().hasScene(scene)) return fatal("unknown --scene '" + scene + "'");
        engine.log().log(std::string("Graphics: ") + device.rendererName() +
                         (window ? ", in a window" : ", headless"));
        // The Java side's way back into the game; on android the player is that side too.
        engine::JavaPlayerClass::Attachment javaPlayer(engine);
        loadBuiltinShaders(engine);
        if (options_.platform == engine::PlatformKind::Android) {
            engine::JavaPlayerClass::setCurrentActivity(std::make_shared<StandInActivity>());
        }
        loadPipelineSettings(engine);
        engine::SceneRenderer cameras(engine);
        engine::RenderPipeline pipeline(engine);
        cameras.setStages(&pipeline);
        if (options_.captureFrame) pipeline.captureFrame(*options_.captureFrame, options_.captureFile);
        engine::ui::UiCompositor compositor(engine, device);
        compositor.setSceneRenderer(&cameras);  // the cameras first, the UI on top
        engine.setRenderer(&compositor);
        // The screen takes the window's size before the first frame.
        if (window) window->pumpEvents(engine);

        engine.scenes().loadScene(scene);

        // A game test: its files go beside the report (or into the working folder).
        std::unique_ptr<TestHarness> test;
        if (!options_.testScript.empty()) {
            std::string output = options_.report.empty()
                                     ? std::string(".")
                                     : std::filesystem::absolute(options_.report).parent_path().string();
            test = std::make_unique<TestHarness>(engine, options_.testScript, output);
        }
        const auto frames = test && !options_.frames ? std::optional<int64_t>(TestHarness::kDefaultRunFrames)
                                                     : options_.frames;

        // A scene that cannot be built stops the player (the engine itself reports it and goes on).
        auto buildFailed = [&engine] { return !engine.scenes().buildError().empty(); };
        // Between two frames: the window's events, then the signals.
        engine.run(frames, [&engine, &buildFailed, window, &test] {
            if (window) window->pumpEvents(engine);
            if (test && test->betweenFrames()) return true;
            if (int request = takePauseRequest(); request >= 0) engine.setPaused(request == 1);
            return stopRequested() || buildFailed() || engine.application().quitRequested();
        });

        if (!options_.screenshot.empty() && !buildFailed()) {
            engine::ScreenCapture::captureScreenshot(options_.screenshot);
        }
        if (options_.captureFrame) {
            std::string error;
            if (!pipeline.captureWritten() && !pipeline.writeCapture(&error)) return fatal(error);
        }
        int testExit = 0;
        if (test) {
            const TestRun& run = test->finish();
            if (!options_.report.empty() && !writeJunitXml(run, options_.report)) {
                return fatal("cannot write the report '" + options_.report + "'");
            }
            std::fprintf(stderr, "shellplayer: test %s: %zu checks, %d failed\n", run.suite.c_str(),
                         run.checks.size(), run.failures());
            testExit = run.passed() ? 0 : 1;
        }
        engine.shutdown();
        engine.setRenderer(nullptr);
        cameras.setStages(nullptr);
        engine::GraphicsSettings::setCurrentRenderPipeline(nullptr);
        engine::JavaPlayerClass::setCurrentActivity(nullptr);
        if (buildFailed()) return fatal(engine.scenes().buildError());
        // A boot that stopped for good is a failed start, not a normal stop.
        if (const std::string& reason = LuaFramework::BootState::stopReason(); !reason.empty()) {
            return fatal("the boot stopped: " + reason);
        }
        // A game that quits with a code (a script-level test game, say) passes it on.
        if (testExit != 0) return testExit;
        return engine.application().exitCode();
    } catch (const std::exception& e) {
        return fatal(e.what());
    }
}

}  // namespace player
