/*
 * Drives a test script as a Lua coroutine, one turn between each two frames. A waiting function
 * called by the script records its wait in wait_ and yields; betweenFrames() then counts frames,
 * asks the condition or plays one input step, and calls resume() when the wait is over. Results,
 * including the harness's own failures, go through check() into run_, which finish() completes and
 * returns after the last frame. The script starts only once the game's Lua code is loaded.
 */
#include "player/TestHarness.h"

#include <cctype>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/KeyCode.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/ScreenCapture.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptState.h"
#include "player/ImageCompare.h"
#include "shell/script/LuaManager.h"

namespace player {

namespace {

// Set by the constructor, so the harness made last is the active one. The script's module reaches
// its harness through this pointer.
TestHarness* current = nullptr;

// A check's name as a file name: letters, digits, '-' and '.' kept, the rest '_'.
std::string fileNameOf(const std::string& name) {
    // "main menu/1" becomes "main_menu_1", so a name cannot lead into another folder.
    std::string out = name;
    for (char& c : out) {
        // The cast is needed because isalnum is undefined for negative char values, which bytes
        // outside ASCII can be.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
    }
    return out.empty() ? "screenshot" : out;
}

// Wraps the module's waiting functions so that they yield the script's coroutine once
// the native side has noted what to wait for, and makes the coroutine of the script
// file. The step function resumes it and says where it stands: "suspended", "dead",
// or "error" and the traceback.
// Test.pcall runs its function in a coroutine of its own and passes each of its yields on
// to the script's: PUC Lua cannot yield through the C function pcall is, LuaJIT can.
const char kRunner[] = R"lua(
__shellTestRunner = function(path)
  local Test = Engine.Test
  local chunk, message = loadfile(path)
  if not chunk then error(message, 0) end
  for _, name in ipairs({ "frames", "waitUntil", "click", "drag", "pointerDown", "pointerMove", "pointerUp",
                          "key", "keyDown", "keyUp", "typeText", "finish" }) do
    local native = Test[name]
    rawset(Test, name, function(...)
      native(...)
      return coroutine.yield()
    end)
  end
  local function pack(...) return { n = select("#", ...), ... } end
  rawset(Test, "pcall", function(f, ...)
    local inner = coroutine.create(function(...) return f(...) end)
    local r = pack(coroutine.resume(inner, ...))
    while r[1] and coroutine.status(inner) == "suspended" do
      r = pack(coroutine.resume(inner, coroutine.yield(unpack(r, 2, r.n))))
    end
    return unpack(r, 1, r.n)
  end)
  local co = coroutine.create(chunk)
  return function(value)
    local ok, err = coroutine.resume(co, value)
    if not ok then return "error: " .. debug.traceback(co, tostring(err)) end
    return coroutine.status(co)
  end
end
)lua";

}  // namespace

TestHarness::TestHarness(engine::Engine& engine, std::string scriptPath, std::string outputFolder)
    : engine_(engine), scriptPath_(std::move(scriptPath)), outputFolder_(std::move(outputFolder)) {
    // The suite is named after the script file: "tests/login.lua" gives "login".
    run_.suite = std::filesystem::path(scriptPath_).stem().string();
    std::error_code ec;
    std::filesystem::create_directories(outputFolder_, ec);
    // The callback holds this, so the destructor must unsubscribe before the harness is gone.
    // Messages are collected from here on, also those from before the script starts.
    logSubscription_ = engine_.log().subscribe(
        [this](const std::string& message, const std::string&, engine::LogType) { log_.push_back(message); });
    current = this;
}

TestHarness::~TestHarness() {
    engine_.log().unsubscribe(logSubscription_);
    // A harness made later may have taken the pointer over; then it is left alone.
    if (current == this) current = nullptr;
}

TestHarness* TestHarness::active() {
    return current;
}

std::string TestHarness::scriptFolder() const {
    // Made absolute first, since the parent path of a bare "login.lua" would be empty.
    return std::filesystem::absolute(scriptPath_).parent_path().string();
}

std::string TestHarness::resolve(const std::string& path) const {
    std::filesystem::path p(path);
    return p.is_absolute() ? path : (std::filesystem::path(scriptFolder()) / p).string();
}

void TestHarness::start(engine::script::ScriptState& state) {
    started_ = true;
    lastCheckTime_ = engine_.time().time();
    try {
        // The module must be there before the runner is called, because the runner wraps the
        // functions it finds in Engine.Test.
        registerModule(state);
        state.doString(kRunner, "TestHarness");
        auto runner = state.getFunction("__shellTestRunner");
        // The runner is already held in a local, so the global name can be removed from the game's
        // Lua state.
        state.doString("__shellTestRunner = nil", "TestHarness");
        if (!runner) throw engine::script::ScriptError("the test runner did not load");
        // Loads the script file and returns the step function; nothing of the script has run yet.
        step_ = runner->call<engine::script::ScriptFunction>(std::filesystem::absolute(scriptPath_).string());
    } catch (const engine::script::ScriptError& e) {
        fail("start", std::string("the test script cannot start: ") + e.what());
        finished_ = true;
        return;
    }
    // Runs the script up to its first wait.
    resume(true);
}

void TestHarness::resume(bool value) {
    // Cleared before the script runs, so that wait_ afterwards shows only what the script asked
    // for in this turn. The value passed in becomes the result of the call it was waiting in.
    wait_ = Wait::None;
    condition_.release();
    std::string status;
    try {
        status = step_.call<std::string>(value);
    } catch (const engine::script::ScriptError& e) {
        // Given the same "error: " prefix the runner uses, so one branch below reports both kinds.
        status = std::string("error: the game's Lua state is gone: ") + e.what();
    }
    // Input the script just asked for starts now, between these two frames, as a window's
    // events would: n steps take n frames.
    if (wait_ == Wait::Input) playInput();
    if (status == "dead" || finishRequested_) {
        finished_ = true;
    } else if (status.rfind("error: ", 0) == 0) {
        // Cuts off the seven characters of "error: " and leaves the message with its traceback.
        fail("script error", status.substr(7));
        finished_ = true;
    } else if (wait_ == Wait::None) {
        // A plain coroutine.yield in the script: go on in the next frame.
        waitFrames(1);
    }
    if (finished_) step_.release();
}

bool TestHarness::betweenFrames() {
    if (finished_) return true;
    if (!started_) {
        LuaFramework::LuaManager* manager = LuaFramework::LuaManager::instance.get();
        if (manager && manager->lua && manager->lua->alive() && manager->isLoadGameLua) start(*manager->lua);
        return finished_;
    }
    // Counts only turns after the one that started the script, so the script's first stretch sees
    // frame 0.
    ++frame_;
    switch (wait_) {
        case Wait::None:
            break;
        case Wait::Frames:
            // A wait of 1 set in this turn falls to 0 in the next one, so exactly one frame
            // passes.
            if (--framesLeft_ <= 0) resume(true);
            break;
        case Wait::Condition: {
            // The condition is asked before the count goes down: with a limit of 3 it is asked in
            // three turns, and a false answer in the third resumes the script with false.
            std::optional<bool> met = conditionMet();
            if (!met) {
                // conditionMet() has already recorded the failure, so the script is not resumed.
                finished_ = true;
            } else if (*met) {
                resume(true);
            } else if (--framesLeft_ <= 0) {
                resume(false);
            }
            break;
        }
        case Wait::Input:
            // The queue being empty means the last step was played before the frame just past, so
            // the game has had a frame to react to it.
            if (input_.empty()) {
                resume(true);
            } else {
                playInput();
            }
            break;
    }
    return finished_;
}

// Empty when the condition raised an error, which fails the test.
std::optional<bool> TestHarness::conditionMet() {
    try {
        auto results = condition_.callAll();
        // A condition that returns nothing counts as not met.
        return !results.empty() && results.front().toBoolean();
    } catch (const engine::script::ScriptError& e) {
        fail("waitUntil", std::string("the condition raised an error: ") + e.what());
        return std::nullopt;
    }
}

const TestRun& TestHarness::finish() {
    // A game that quits ends the frames at once: a condition waited for gets one last look,
    // as the frame that met it may be the one that quit.
    if (!finished_ && wait_ == Wait::Condition) {
        // The script may run to its end here. If it waits again instead, no frame is left for it
        // and the check below records a failure.
        if (conditionMet().value_or(false)) resume(true);
    }
    if (!finished_) {
        fail("finished", started_ ? "the game stopped before the test script finished"
                                  : "the game stopped before its Lua code started");
        finished_ = true;
    }
    run_.seconds = engine_.time().time();
    step_.release();
    condition_.release();
    return run_;
}

void TestHarness::playInput() {
    if (input_.empty()) return;
    // One step per call keeps each step in a frame of its own.
    input_.front()(engine_.input());
    input_.pop_front();
}

void TestHarness::fail(const std::string& name, const std::string& message) {
    // Going through check() puts the harness's own failures in the report and the log like those
    // of the script.
    check(name, false, message);
}

// ---- the script's module ----------------------------------------------------------------

void TestHarness::waitFrames(int frames) {
    wait_ = Wait::Frames;
    // Zero and negative counts become 1, as the script yields in any case and can only go on in a
    // later turn.
    framesLeft_ = frames < 1 ? 1 : frames;
}

void TestHarness::waitUntil(engine::script::ScriptFunction condition, int maxFrames) {
    // Thrown before any state changes, so no wait is left behind.
    if (!condition) throw engine::script::ScriptError("waitUntil needs a function");
    wait_ = Wait::Condition;
    condition_ = std::move(condition);
    // A limit below 1 means the default of 300 frames, not an endless wait.
    framesLeft_ = maxFrames < 1 ? kDefaultWaitFrames : maxFrames;
}

// Steps are played in the order they were added, after the native call has returned and the script
// has yielded. They must therefore capture their values by copy.
void TestHarness::queue(std::function<void(engine::Input&)> step) {
    wait_ = Wait::Input;
    input_.push_back(std::move(step));
}

void TestHarness::pointerDown(float x, float y, int button) {
    queue([x, y, button](engine::Input& in) {
        // The pointer is placed first, so the press happens at the new position.
        in.setPointer({x, y});
        in.pressMouse(button);
    });
}

void TestHarness::pointerMove(float x, float y) {
    queue([x, y](engine::Input& in) { in.setPointer({x, y}); });
}

void TestHarness::pointerUp(float x, float y, int button) {
    queue([x, y, button](engine::Input& in) {
        in.setPointer({x, y});
        in.releaseMouse(button);
    });
}

void TestHarness::click(float x, float y, int button) {
    // Two steps, so the game sees the button held for a frame before it is released.
    pointerDown(x, y, button);
    pointerUp(x, y, button);
}

void TestHarness::drag(float fromX, float fromY, float toX, float toY, int steps) {
    if (steps < 1) steps = 1;
    pointerDown(fromX, fromY, 0);
    for (int i = 1; i <= steps; ++i) {
        // From x 0 to 100 in 5 steps the moves go to 20, 40, 60, 80 and 100. With the press and
        // the release that makes 7 frames.
        float t = static_cast<float>(i) / static_cast<float>(steps);
        pointerMove(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t);
    }
    pointerUp(toX, toY, 0);
}

void TestHarness::keyDown(int code) {
    queue([code](engine::Input& in) { in.pressKey(static_cast<engine::KeyCode>(code)); });
}

void TestHarness::keyUp(int code) {
    queue([code](engine::Input& in) { in.releaseKey(static_cast<engine::KeyCode>(code)); });
}

void TestHarness::key(int code) {
    keyDown(code);
    keyUp(code);
}

void TestHarness::typeText(const std::string& text) {
    // The whole text is one step and so arrives in one frame.
    queue([text](engine::Input& in) { in.typeText(text); });
}

bool TestHarness::check(const std::string& name, bool passed, const std::string& message) {
    double now = engine_.time().time();
    // The time stored with a check is the engine time since the previous one: checks at 2.0 and
    // 3.5 seconds give the second 1.5. The first counts from the start of the script.
    run_.checks.push_back({name, passed, passed ? std::string() : (message.empty() ? "failed" : message),
                           now - lastCheckTime_});
    lastCheckTime_ = now;
    engine_.log().write(passed ? engine::LogType::Log : engine::LogType::Error,
                        "Test " + std::string(passed ? "passed: " : "FAILED: ") + name +
                            (passed || message.empty() ? "" : ": " + message));
    return passed;
}

bool TestHarness::compareScreenshot(const std::string& name, const std::string& reference, int tolerance) {
    std::error_code ec;
    std::filesystem::create_directories(outputFolder_, ec);
    const std::string base = (std::filesystem::path(outputFolder_) / fileNameOf(name)).string();
    std::string message;
    try {
        engine::TexturePtr frame = engine::ScreenCapture::captureScreenshotAsTexture();
        // Written before the reference is looked up, so the picture is there even when the
        // reference is missing or differs.
        engine::ImageCodec::writePngFile(*frame, base + ".png");
        // A relative reference is taken from the script's folder, while the pictures written here
        // go to the output folder.
        const std::string referencePath = resolve(reference);
        if (!std::filesystem::is_regular_file(referencePath, ec)) {
            message = "no reference picture '" + referencePath + "' (this frame is in " + base + ".png)";
        } else {
            ImageComparison result =
                compareImages(*frame, *engine::ImageCodec::readFile(referencePath), tolerance);
            // Each way out of this function records exactly one check.
            if (result.equal) return check(name, true, {});
            message = result.message;
            if (result.difference) {
                engine::ImageCodec::writePngFile(*result.difference, base + ".diff.png");
                message += "; difference in " + base + ".diff.png";
            }
        }
    } catch (const std::exception& e) {
        // A failure to capture, read or write becomes a failed check, and the script goes on.
        message = std::string("cannot compare the screenshot: ") + e.what();
    }
    return check(name, false, message);
}

// Relative to the output folder, beside the report.
void TestHarness::screenshot(const std::string& path) {
    std::filesystem::path p(path);
    if (!p.is_absolute()) p = std::filesystem::path(outputFolder_) / p;
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    engine::ScreenCapture::captureScreenshot(p.string());
}

void TestHarness::requestFinish() {
    // Takes effect in resume(), which ends the test as soon as the script has yielded, whatever
    // wait is set.
    finishRequested_ = true;
    waitFrames(1);
}

}  // namespace player
