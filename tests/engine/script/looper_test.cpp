// The per-frame pump and the coroutine helpers of the start-up script, on the manual clock.
#include "ScriptFixture.h"
#include "engine/core/GameObject.h"
#include "engine/script/ScriptLooper.h"

using engine::script::ScriptLooper;

namespace {

// Counts the physics steps the engine gives a behaviour added beside the looper.
class StepCounter : public engine::Behaviour {
public:
    int steps = 0;

protected:
    // Runs on the same object as the looper, which makes steps a native reference for the number
    // of physicsStep events seen in Lua.
    void fixedUpdate() override { ++steps; }
};

class LooperTest : public ScriptFixture {
protected:
    // The search path is added before start() so that the start-up script can be found, and the
    // looper binds once the state has started. EXPECT is used because gtest's ASSERT macros
    // contain a return that a constructor does not allow.
    LooperTest() {
        engine_.application().setTargetFrameRate(20);  // 0.05 s frames; physics steps of 0.02 s
        state.loader().addSearchPath(SHELL_SCRIPT_LAYER_DIR);
        state.start();
        auto* driver = engine::GameObject::create("Driver");
        looper = driver->addComponent<ScriptLooper>();
        counter = driver->addComponent<StepCounter>();
        EXPECT_TRUE(looper->bind(state));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_.step();
    }
    // Evaluates a Lua expression by assigning it to the global result and reading that back. Each
    // call is a chunk of its own, so the expression can use globals but not locals of earlier
    // chunks. A value that is not a number gives -1.
    double number(const char* expression) {
        state.doString(std::string("result = ") + expression, "read");
        return state.globals().get("result").toNumber().value_or(-1);
    }

    ScriptLooper* looper = nullptr;
    StepCounter* counter = nullptr;
};

}  // namespace

TEST_F(LooperTest, StartupScriptShipsUnderItsName) {
    EXPECT_TRUE(state.loader().find(engine::script::kStartupScript));
}

TEST_F(LooperTest, EventsRunEveryFrameLateFrameAndPhysicsStep) {
    // onFrame is global so that a later chunk can pass the same function to remove. The owner
    // given to add comes back as the listener's first argument, ahead of dt.
    state.doString(R"lua(
        counts = {frame = 0, late = 0, physics = 0, owned = 0}
        local owner = {name = "owner"}
        function onFrame(dt) counts.frame = counts.frame + 1 lastDelta = dt end
        Looper.frame:add(onFrame)
        Looper.lateFrame:add(function() counts.late = counts.late + 1 end)
        Looper.physicsStep:add(function(s) counts.physics = counts.physics + 1 lastStep = s end)
        Looper.frame:add(function(self, dt) assert(self.name == "owner") counts.owned = counts.owned + 1 end, owner)
    )lua",
                   "t");
    frames(10);
    EXPECT_EQ(number("counts.frame"), 10);
    EXPECT_EQ(number("counts.late"), 10);
    EXPECT_EQ(number("counts.owned"), 10);
    EXPECT_NEAR(number("lastDelta"), 0.05, 1e-6);
    // A frame of 0.05 s holds two and a half steps of 0.02 s, so the count is compared with the
    // native one instead of a fixed number.
    EXPECT_EQ(number("counts.physics"), counter->steps);
    EXPECT_GT(counter->steps, 20);  // about 0.5 s of 0.02 s steps
    EXPECT_NEAR(number("lastStep"), 0.02, 1e-6);
    state.doString("assert(Looper.frame:remove(onFrame)) assert(not Looper.frame:remove(onFrame))", "t");
    frames(2);
    EXPECT_EQ(number("counts.frame"), 10);
    EXPECT_EQ(number("counts.owned"), 12);
}

TEST_F(LooperTest, CoroutinesWaitGameSecondsAndFramesAndCanBeStopped) {
    state.doString(R"lua(
        trace = {}
        local function mark(what) trace[#trace + 1] = what .. "@" .. Looper.frameCount end
        coroutine.start(function(a)
            mark("start" .. a)
            coroutine.wait(0.25)
            mark("seconds")
            coroutine.waitFrames(3)
            mark("frames")
        end, "!")
        stopped = coroutine.start(function()
            coroutine.waitFrames(2)
            mark("never")
        end)
        coroutine.start(function()
            coroutine.yield()
            mark("yielded")
        end)
    )lua",
                   "t");
    // One frame passes before the stop, so the stopped coroutine is still in its two-frame wait
    // and has not reached its mark.
    frames(1);
    state.doString("coroutine.stop(stopped)", "t");
    frames(10);
    // A coroutine runs at once up to its first wait, hence start!@0. 0.25 s is five frames of 0.05
    // s, giving seconds@5, and three more give frames@8; a bare yield resumes in the next frame.
    state.doString(R"lua(
        local text = table.concat(trace, " ")
        assert(text == "start!@0 yielded@1 seconds@5 frames@8", text)
        local ok, message = pcall(coroutine.wait, 1)
        assert(not ok and string.find(message, "inside a coroutine made by coroutine.start", 1, true), message)
    )lua",
                   "t");
}

TEST_F(LooperTest, ScriptErrorsAreLoggedAsOneLineAndTheNextFrameRunsAgain) {
    state.doString(R"lua(
        calls = 0
        Looper.frame:add(function() error("listener broke") end)
        Looper.frame:add(function() calls = calls + 1 end)
        coroutine.start(function() coroutine.waitFrames(1) error("routine broke") end)
    )lua",
                   "t");
    frames(2);
    EXPECT_EQ(number("calls"), 2);  // the failing listener does not stop the next one
    int frameErrors = 0, routineErrors = 0;
    ASSERT_EQ(traces.size(), logLines.size());
    for (const auto& trace : traces) EXPECT_NE(trace.find("stack traceback:"), std::string::npos) << trace;
    for (const auto& line : logLines) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        if (line.find("ScriptLooper: ") == 0 && line.find("listener broke") != std::string::npos)
            ++frameErrors;
        if (line.find("routine broke") != std::string::npos) ++routineErrors;
    }
    // The listener fails in both frames, but the coroutine is dead after its error and cannot be
    // resumed, so it is reported once.
    EXPECT_EQ(frameErrors, 2);
    EXPECT_EQ(routineErrors, 1);
}

TEST_F(LooperTest, ALooperOutlivingItsStateDoesNothing) {
    state.doString("Looper.frame:add(function() end)", "t");
    // The looper component still sits on its object, so the next frames reach it with no live
    // state behind it.
    state.dispose();
    frames(2);
    EXPECT_TRUE(logLines.empty());
    EXPECT_FALSE(looper->bound());
}

// Coroutines that finish, stop one another or start new ones while the frame resumes
// them: the others keep their start order, and new ones wait for the next frame.
TEST_F(LooperTest, ResumingKeepsStartOrderWhileCoroutinesFinishStopAndStartOthers) {
    // victim is a global because the coroutine that stops it is created first; that one waits a
    // frame before reading it, by when it has been assigned.
    state.doString(R"lua(
        trace = {}
        local function mark(what) trace[#trace + 1] = what .. "@" .. Looper.frameCount end
        local function loop(name) return function() while true do coroutine.waitFrames(1) mark(name) end end end
        coroutine.start(loop("a"))
        coroutine.start(function() coroutine.waitFrames(1) mark("b") end)  -- finishes in frame 1
        coroutine.start(function()
            coroutine.waitFrames(1)
            mark("c")
            coroutine.stop(victim)
            coroutine.start(loop("new"))
            coroutine.waitFrames(1)
            mark("c")
        end)
        victim = coroutine.start(loop("victim"))
        coroutine.start(loop("e"))
    )lua",
                   "t");
    frames(3);
    // In frame 1, c stops victim before its turn, yet e still runs. The loop started by c begins
    // its one-frame wait in frame 1 and marks from frame 2 on, after e, because it was started
    // last.
    state.doString(R"lua(
        local text = table.concat(trace, " ")
        assert(text == "a@1 b@1 c@1 e@1 a@2 c@2 e@2 new@2 a@3 e@3 new@3", text)
    )lua",
                   "t");
}
