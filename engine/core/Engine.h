#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/DepthOrder.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/OwnedThreads.h"
#include "engine/core/PhysicsStep.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Screen.h"
#include "engine/core/Services.h"
#include "engine/core/Time.h"
#include "engine/core/WorkerPool.h"
#include "engine/core/World.h"

namespace engine {

class Camera;
class FrameRenderer;
class Renderer;

struct EngineOptions {
    PlatformKind platform = PlatformKind::Desktop;
    std::string dataFolder = ".";
    std::string persistentFolder = ".";
    int screenWidth = 1920;
    int screenHeight = 1080;
    bool manualClock = false;
    bool logToStderr = true;
    std::string logFile;         // empty: no log file
    unsigned workerThreads = 0;  // 0: chosen from the machine
    // Pixels of glyph-atlas pages the UI text may hold before the least recently drawn go.
    size_t glyphAtlasMemory = size_t{64} << 20;

    // An engine that its host drives frame by frame (tests, benchmarks, tools): a
    // manual clock, no log output, `workers` worker threads.
    static EngineOptions manual(unsigned workers = 1) {
        EngineOptions o;
        o.manualClock = true;
        o.logToStderr = false;
        o.workerThreads = workers;
        return o;
    }
};

// One running engine: its world, clocks, settings and the frame loop. Tests make
// their own; the player makes one.
//
// The static conveniences (GameObject::create, find, web requests) act on the current
// engine: the one that is stepping or shutting down, or that a Scope names; outside of
// those, the most recently made engine that still exists. Engines may go in any order;
// "current" never names one that is gone. Code that has an object at hand reaches its
// engine through it (Component::engine(), GameObject::engine()).
class Engine {
public:
    explicit Engine(EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Makes `engine` current until the scope ends; scopes nest. Main thread.
    class Scope {
    public:
        explicit Scope(Engine& engine);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        friend class Engine;
        Engine* engine_;  // nulled if the engine goes first
        Scope* outer_;
    };

    // Throws std::logic_error when there is no engine.
    static Engine& current();
    static Engine* currentOrNull();

    Application& application() { return application_; }
    Screen& screen() { return screen_; }
    Input& input() { return input_; }
    Time& time() { return time_; }
    Log& log() { return log_; }
    World& world() { return world_; }
    Scheduler& scheduler() { return scheduler_; }
    SceneManager& scenes() { return scenes_; }
    WorkerPool& workers() { return workers_; }
    // Where other threads hand results to the main thread; drained once per frame.
    MainThreadQueue& mainThread() { return mainThread_; }
    // The dedicated threads of downloads and sockets; joined when the engine shuts down.
    OwnedThreads& threads() { return threads_; }
    // What the engine's parts share (shader library, glyph atlas, command buffers), each made on
    // first use and destroyed after the world, the threads and the workers, the last made first.
    Services& services() { return services_; }
    const EngineOptions& options() const { return options_; }
    // The enabled cameras in drawing order; each camera keeps itself in it.
    DepthOrder<Camera>& cameras() { return cameras_; }
    // The enabled renderers in the order they were enabled; each renderer keeps itself in it.
    std::vector<Renderer*>& renderers() { return renderers_; }

    // The engine's simulation of contacts, made by the first thing that needs one and kept
    // to the engine's end.
    PhysicsStep* physics() const { return physics_.get(); }
    void setPhysics(std::unique_ptr<PhysicsStep> physics) { physics_ = std::move(physics); }

    void setRenderer(FrameRenderer* renderer) { renderer_ = renderer; }
    FrameRenderer* renderer() const { return renderer_; }

    // Runs one frame, unpaced.
    void step();
    // Runs frames paced to the target frame rate (unpaced on a manual clock)
    // until quit, `maxFrames`, or `stop()` returns true. Returns frames run.
    int64_t run(std::optional<int64_t> maxFrames = std::nullopt, const std::function<bool()>& stop = {});
    // Pause and resume, delivered to every behaviour at once.
    void setPaused(bool paused);
    // Destroys every object with its calls, then stops and joins the owned threads; the
    // engine can be dropped afterwards.
    void shutdown();

private:
    EngineOptions options_;
    Application application_;
    Screen screen_;
    Input input_;
    Time time_;
    Log log_;
    Scheduler scheduler_;
    DepthOrder<Camera> cameras_;            // before the world: cameras leave it while the world goes
    std::vector<Renderer*> renderers_;      // the same for renderers
    std::unique_ptr<PhysicsStep> physics_;  // before the world: colliders leave it while the world goes
    World world_;
    SceneManager scenes_;
    WorkerPool workers_;
    MainThreadQueue mainThread_;
    OwnedThreads threads_;
    Services services_;
    FrameRenderer* renderer_ = nullptr;
    bool shutDown_ = false;
};

}  // namespace engine
