#include "engine/core/Engine.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/FrameRenderer.h"
#include "engine/core/Guard.h"

namespace engine {

namespace {
// Every engine that exists, in creation order, and the innermost scope. Main thread.
std::vector<Engine*> liveEngines;
Engine::Scope* innermostScope = nullptr;

std::unique_ptr<Clock> makeClock(bool manual) {
    if (manual) return std::make_unique<ManualClock>();
    return std::make_unique<RealClock>();
}
}  // namespace

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      application_(options_.platform, AppFolders::forPlatform(options_.platform, options_.dataFolder,
                                                              options_.persistentFolder)),
      screen_(options_.screenWidth, options_.screenHeight),
      time_(makeClock(options_.manualClock)),
      scheduler_(time_, log_),
      world_(*this, scheduler_, log_),
      scenes_(*this),
      workers_(options_.workerThreads),
      threads_(log_),
      services_(*this) {
    log_.setEchoStderr(options_.logToStderr);
    log_.setMainThreadQueue(&mainThread_);
    if (!options_.logFile.empty() && !log_.openFile(options_.logFile)) {
        log_.warning("cannot open the log file " + options_.logFile);
    }
    liveEngines.push_back(this);
}

Engine::~Engine() {
    {
        Scope scope(*this);
        shutdown();
        workers_.join();
        // After every thread that could post is gone, so that their last hand-overs run.
        mainThread_.close(log_);
        log_.setMainThreadQueue(nullptr);
        // Last, while the engine is still current: nothing that could use a service is left.
        services_.clear();
    }
    std::erase(liveEngines, this);
    for (Scope* s = innermostScope; s; s = s->outer_) {
        if (s->engine_ == this) s->engine_ = nullptr;
    }
}

Engine::Scope::Scope(Engine& engine) : engine_(&engine), outer_(innermostScope) {
    innermostScope = this;
}

// Unlinks itself wherever it is, so scopes ended out of order leave the others intact.
Engine::Scope::~Scope() {
    for (Scope** link = &innermostScope; *link; link = &(*link)->outer_) {
        if (*link == this) {
            *link = outer_;
            return;
        }
    }
}

Engine* Engine::currentOrNull() {
    for (Scope* s = innermostScope; s; s = s->outer_) {
        if (s->engine_) return s->engine_;
    }
    return liveEngines.empty() ? nullptr : liveEngines.back();
}

Engine& Engine::current() {
    Engine* engine = currentOrNull();
    if (!engine) throw std::logic_error("no engine is running");
    return *engine;
}

// The frame, in order. Everything here runs on the main thread.
void Engine::step() {
    Scope scope(*this);
    // Whatever is destroyed at once during the frame keeps its memory until the frame ends.
    World::CallScope frame(world_);
    // 1. A scene load asked for in the last frame takes effect.
    scenes_.applyPendingLoad();
    // 2. Time and input of this frame; what other threads handed over meanwhile.
    time_.beginFrame(application_.frameStep());
    input_.beginFrame();
    mainThread_.drain(log_);
    // 3. Physics steps: as many fixed steps as fit into the time up to now, each simulating
    // after the behaviours' fixed-step calls (contact calls come from the simulation).
    while (time_.beginFixedStep()) {
        world_.fixedUpdate();
        if (physics_) {
            guardedCall(log_, "physics", [this] { physics_->simulate(time_.fixedDeltaTime()); });
        }
        time_.endFixedStep();
    }
    // 4. First-frame calls, 5. frame calls, 6. routines, 7. delayed calls, 8. late-frame calls.
    world_.runStarts();
    world_.update();
    scheduler_.resumeFrameRoutines();
    scheduler_.runInvokes();
    world_.lateUpdate();
    // 9. Rendering, then the GUI pass on top.
    if (renderer_) guardedCall(log_, "renderer", [this] { renderer_->renderFrame(); });
    world_.renderObjects();
    if (renderer_) guardedCall(log_, "renderer", [this] { renderer_->beginGui(); });
    world_.onGUI();
    if (renderer_) guardedCall(log_, "renderer", [this] { renderer_->endGui(); });
    // 10. End-of-frame routines see the finished frame.
    scheduler_.resumeEndOfFrameRoutines();
    // 11. Deferred destruction.
    world_.flushDestroyed();
}

int64_t Engine::run(std::optional<int64_t> maxFrames, const std::function<bool()>& stop) {
    using clock = std::chrono::steady_clock;
    int64_t count = 0;
    auto next = clock::now();
    while (!application_.quitRequested() && (!maxFrames || count < *maxFrames) && !(stop && stop())) {
        step();
        ++count;
        // 12. Pacing to the target frame rate, on a real clock only.
        if (!time_.manual()) {
            next += std::chrono::duration_cast<clock::duration>(
                std::chrono::duration<double>(application_.frameStep()));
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
    Scope scope(*this);
    application_.paused_ = paused;
    world_.broadcastPause(paused);
}

void Engine::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    Scope scope(*this);
    world_.broadcastQuit();
    world_.destroyAll();
    scheduler_.clear();
    threads_.stopAndJoinAll();
}

}  // namespace engine
