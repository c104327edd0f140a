#include "engine/core/Engine.h"

#include <stdexcept>
#include <thread>

#include "engine/core/FrameRenderer.h"

namespace engine {

namespace {
Engine* currentEngine = nullptr;

std::unique_ptr<Clock> makeClock(bool manual) {
    if (manual) return std::make_unique<ManualClock>();
    return std::make_unique<RealClock>();
}
}  // namespace

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      application_(options_.platform,
                   AppFolders::forPlatform(options_.platform, options_.dataFolder, options_.persistentFolder)),
      screen_(options_.screenWidth, options_.screenHeight),
      time_(makeClock(options_.manualClock)),
      scheduler_(time_, log_),
      world_(scheduler_, log_),
      scenes_(*this),
      workers_(options_.workerThreads) {
    log_.setEchoStderr(options_.logToStderr);
    if (!options_.logFile.empty() && !log_.openFile(options_.logFile)) {
        log_.warning("cannot open the log file " + options_.logFile);
    }
    previous_ = currentEngine;
    currentEngine = this;
}

Engine::~Engine() {
    shutdown();
    workers_.join();
    mainThread_.close(log_);
    if (currentEngine == this) currentEngine = previous_;
}

Engine& Engine::current() {
    if (!currentEngine) throw std::logic_error("no engine is running");
    return *currentEngine;
}

Engine* Engine::currentOrNull() { return currentEngine; }

// The frame, in order. Everything here runs on the main thread.
void Engine::step() {
    // 1. A scene load asked for in the last frame takes effect.
    scenes_.applyPendingLoad();
    // 2. Time and input of this frame; what other threads handed over meanwhile.
    time_.beginFrame(application_.frameStep());
    input_.beginFrame();
    log_.dispatchPending();
    mainThread_.drain(log_);
    // 3. Physics steps: as many fixed steps as fit into the time up to now.
    while (time_.beginFixedStep()) {
        world_.fixedUpdate();
        time_.endFixedStep();
    }
    // 4. First-frame calls, 5. frame calls, 6. routines, 7. delayed calls, 8. late-frame calls.
    world_.runStarts();
    world_.update();
    scheduler_.resumeFrameRoutines();
    scheduler_.runInvokes();
    world_.lateUpdate();
    // 9. Rendering, then the GUI pass on top.
    if (renderer_) renderer_->renderFrame();
    world_.renderObjects();
    if (renderer_) renderer_->beginGui();
    world_.onGUI();
    if (renderer_) renderer_->endGui();
    // 10. End-of-frame routines see the finished frame.
    scheduler_.resumeEndOfFrameRoutines();
    // 11. Deferred destruction.
    world_.flushDestroyed();
}

int64_t Engine::run(std::optional<int64_t> maxFrames, std::function<bool()> stop) {
    using clock = std::chrono::steady_clock;
    int64_t count = 0;
    auto next = clock::now();
    while (!application_.quitRequested() && (!maxFrames || count < *maxFrames) && !(stop && stop())) {
        step();
        ++count;
        // 12. Pacing to the target frame rate, on a real clock only.
        if (!time_.manual()) {
            next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(application_.frameStep()));
            auto now = clock::now();
            if (next > now) {
                std::this_thread::sleep_until(next);
            } else {
                next = now;  // behind: do not try to catch up
            }
        }
    }
    return count;
}

void Engine::setPaused(bool paused) {
    if (application_.paused_ == paused) return;
    application_.paused_ = paused;
    world_.broadcastPause(paused);
}

void Engine::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    world_.broadcastQuit();
    world_.destroyAll();
    scheduler_.clear();
}

}  // namespace engine
