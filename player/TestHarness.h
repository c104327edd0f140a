#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/script/ScriptFunction.h"
#include "player/TestReport.h"

namespace engine {
class Engine;
class Input;
namespace script {
class ScriptState;
}
}  // namespace engine

namespace player {

// Runs a game test script beside the game, in the game's own Lua state, once the game
// has started. The script is a coroutine: what it waits for (frames, a condition, input
// played frame by frame) is kept here and checked between two frames, where the window
// would feed its events; the script resumes when the wait is over.
class TestHarness {
public:
    // Frames a wait with no bound of its own may take, and the whole run's default bound.
    static constexpr int kDefaultWaitFrames = 300;
    static constexpr int64_t kDefaultRunFrames = 18000;

    TestHarness(engine::Engine& engine, std::string scriptPath, std::string outputFolder);
    ~TestHarness();
    TestHarness(const TestHarness&) = delete;
    TestHarness& operator=(const TestHarness&) = delete;

    // The harness of the running test, for the script's module; null outside a test.
    static TestHarness* active();
    // Registers the script's module in a state (the harness does it for the game's).
    static void registerModule(engine::script::ScriptState& state);

    // Between two frames: starts the script once the game runs, feeds the input due
    // now, resumes the script when its wait is over. True when the test has finished.
    bool betweenFrames();
    // After the last frame: the verdict. A script that did not finish is a failure.
    const TestRun& finish();
    bool finished() const { return finished_; }

    // ---- the script's module ----
    void waitFrames(int frames);
    void waitUntil(engine::script::ScriptFunction condition, int maxFrames);
    void click(float x, float y, int button);
    void drag(float fromX, float fromY, float toX, float toY, int steps);
    void pointerDown(float x, float y, int button);
    void pointerMove(float x, float y);
    void pointerUp(float x, float y, int button);
    void key(int code);
    void keyDown(int code);
    void keyUp(int code);
    void typeText(const std::string& text);
    bool check(const std::string& name, bool passed, const std::string& message);
    bool compareScreenshot(const std::string& name, const std::string& reference, int tolerance);
    void screenshot(const std::string& path);
    std::vector<std::string> log() const { return log_; }
    void requestFinish();
    int64_t frame() const { return frame_; }
    std::string scriptFolder() const;
    std::string outputFolder() const { return outputFolder_; }

private:
    enum class Wait { None, Frames, Condition, Input };
    void start(engine::script::ScriptState& state);
    void resume(bool value);
    std::optional<bool> conditionMet();
    void fail(const std::string& name, const std::string& message);
    void queue(std::function<void(engine::Input&)> step);
    void playInput();
    std::string resolve(const std::string& path) const;

    engine::Engine& engine_;
    std::string scriptPath_;
    std::string outputFolder_;
    int logSubscription_ = 0;
    std::vector<std::string> log_;
    TestRun run_;
    double lastCheckTime_ = 0;

    engine::script::ScriptFunction step_;  // resumes the script's coroutine
    bool started_ = false;
    bool finished_ = false;
    bool finishRequested_ = false;
    int64_t frame_ = 0;

    Wait wait_ = Wait::None;
    int framesLeft_ = 0;
    engine::script::ScriptFunction condition_;
    std::deque<std::function<void(engine::Input&)>> input_;
};

}  // namespace player
