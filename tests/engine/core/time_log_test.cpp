/*
 * Checks the engine's clock, platform folders, input and log. Most tests step a manual clock, so
 * elapsed time and physics step counts can be worked out exactly. The log tests also cross
 * threads: some subscribers run on the logging thread, while the others get a worker's message
 * when the main thread runs its next frame.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "CoreFixture.h"
#include "engine/core/GameObject.h"

namespace engine::test {
namespace {

struct StepCounter : Behaviour {
    int fixed = 0, updates = 0;
    float fixedDelta = 0;
    void fixedUpdate() override {
        ++fixed;
        // Read inside the physics step on purpose, since deltaTime gives a different value there
        // than during the rest of the frame.
        fixedDelta = Engine::current().time().deltaTime();
    }
    void update() override { ++updates; }
};

TEST_F(CoreTest, ManualClockAdvancesOneFrameStepAndPhysicsFollows) {
    auto* c = GameObject::create("c")->addComponent<StepCounter>();
    engine.application().setTargetFrameRate(30);  // 1/30 s a frame: 1 or 2 physics steps
    frames(1);                                    // starts the behaviour
    // Taken after the first frame, whose physics step the behaviour misses because it has not
    // started. The 31 frames last 1.0333 s and hold 51 whole steps; less that first one, 50
    // remain.
    int before = c->fixed;
    frames(30);
    EXPECT_NEAR(engine.time().time(), 31.0 / 30.0, 1e-9);
    EXPECT_NEAR(engine.time().realtimeSinceStartup(), 31.0 / 30.0, 1e-9);
    EXPECT_NEAR(engine.time().deltaTime(), 1.0f / 30.0f, 1e-7);
    EXPECT_EQ(engine.time().frameCount(), 31);
    EXPECT_EQ(c->fixed - before, 50) << "one second of 0.02 s physics steps";
    EXPECT_FLOAT_EQ(c->fixedDelta, 0.02f) << "the frame delta reads the step inside a physics step";

    // About 0.0133 s is left over from the earlier steps and carries on. Ten frames of 0.01 s
    // bring it to 0.1133 s, which holds 5 steps.
    engine.application().setTargetFrameRate(100);  // shorter frames: some have no physics step
    before = c->fixed;
    int updatesBefore = c->updates;
    frames(10);
    EXPECT_EQ(c->updates - updatesBefore, 10);
    EXPECT_EQ(c->fixed - before, 5);
}

TEST(PlatformFolders, EachKindHasItsBaseFolders) {
    struct Case {
        PlatformKind kind;
        std::string streaming;
    } cases[] = {
        {PlatformKind::Desktop, "/game/StreamingAssets"},     {PlatformKind::Editor, "/game/StreamingAssets"},
        {PlatformKind::MacosEditor, "/game/StreamingAssets"}, {PlatformKind::Ios, "/game/Raw"},
        {PlatformKind::Android, "jar:file:///game!/assets"},
    };
    for (const auto& c : cases) {
        // The data folder is passed with a trailing slash, which is dropped before the streaming
        // folder is joined on. On Android the result is a jar URL into the package, not a plain
        // file path.
        AppFolders f = AppFolders::forPlatform(c.kind, "/game/", "/save");
        EXPECT_EQ(f.dataPath, "/game");
        EXPECT_EQ(f.persistentDataPath, "/save");
        EXPECT_EQ(f.streamingAssetsPath, c.streaming) << platformKindName(c.kind);
    }
    EXPECT_EQ(parsePlatformKind("macos-editor"), PlatformKind::MacosEditor);
    // An unknown platform name gives an empty optional, with no fallback to a default kind.
    EXPECT_EQ(parsePlatformKind("windows"), std::nullopt);
}

// Input is fed between frames and read after the step that takes it in. The down and up states
// belong to one frame, while getKey stays true from the press until the frame that takes in the
// release.
TEST_F(CoreTest, InputStatesLastOneFrame) {
    engine.input().pressKey(KeyCode::A);
    engine.input().pressMouse(0);
    engine.input().setPointer({10, 20});
    frames(1);
    EXPECT_TRUE(engine.input().getKeyDown(KeyCode::A));
    EXPECT_TRUE(engine.input().getKey(KeyCode::A));
    EXPECT_TRUE(engine.input().getMouseButtonDown(0));
    EXPECT_EQ(engine.input().mousePosition(), (Vec2{10, 20}));
    frames(1);
    EXPECT_FALSE(engine.input().getKeyDown(KeyCode::A));
    EXPECT_TRUE(engine.input().getKey(KeyCode::A));
    engine.input().releaseKey(KeyCode::A);
    frames(1);
    EXPECT_TRUE(engine.input().getKeyUp(KeyCode::A));
    EXPECT_FALSE(engine.input().getKey(KeyCode::A));
}

TEST_F(CoreTest, WorkerThreadMessagesReachMainThreadSubscribersNextFrame) {
    std::vector<std::string> mainSeen;
    std::vector<std::thread::id> threadedOn;
    engine.log().subscribe([&](const std::string& m, const std::string&, LogType) { mainSeen.push_back(m); });
    engine.log().subscribeThreaded([&](const std::string&, const std::string&, LogType) {
        threadedOn.push_back(std::this_thread::get_id());
    });

    // The promise is fulfilled after the error call returns. Once the main thread has the id, the
    // threaded subscriber has finished, so `threadedOn` can be read without a lock.
    std::promise<std::thread::id> worker;
    engine.workers().post([&] {
        engine.log().error("from a worker");
        worker.set_value(std::this_thread::get_id());
    });
    std::thread::id workerId = worker.get_future().get();
    ASSERT_EQ(threadedOn.size(), 1u);
    EXPECT_EQ(threadedOn[0], workerId) << "threaded subscribers run on the logging thread";
    EXPECT_TRUE(mainSeen.empty());
    frames(1);
    EXPECT_EQ(mainSeen, std::vector<std::string>{"from a worker"});

    engine.log().log("on main");
    EXPECT_EQ(mainSeen.back(), "on main") << "main-thread messages are delivered at once";
}

// A subscriber that logs re-enters the log while its own delivery is still running, so the log
// must not hold a plain mutex across the callback. The copy is not an error, so the recursion ends
// after one level.
TEST_F(CoreTest, ThreadedSubscriberMayLogAgainFromInside) {
    std::vector<std::string> seen;
    engine.log().subscribeThreaded([&](const std::string& m, const std::string&, LogType t) {
        seen.push_back(m);
        if (t == LogType::Error) engine.log().log("copy of " + m);
    });
    auto done = std::async(std::launch::async, [&] { engine.log().error("e"); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(seen, (std::vector<std::string>{"e", "copy of e"}));
}

TEST(EngineLog, WritesSeveritiesToTheLogFile) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    auto dir = std::filesystem::temp_directory_path() / ("core-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner scope destroys the engine before the file is read, so everything it logged has
        // been written out.
        EngineOptions o;
        o.manualClock = true;
        o.logToStderr = false;
        o.logFile = (dir / "Player.log").string();
        Engine e(o);
        e.log().log("plain");
        e.log().warning("careful");
        e.log().exception("bad", "at frame 1");
    }
    std::ifstream in(dir / "Player.log");
    std::stringstream text;
    text << in.rdbuf();
    // Plain messages have no prefix, the other severities do, and an exception's second argument
    // goes on a line of its own.
    EXPECT_EQ(text.str(), "plain\nWarning: careful\nException: bad\nat frame 1\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine::test
