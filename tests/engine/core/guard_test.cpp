// Every call into code that is not the engine's goes through one guard: a call that throws is
// reported as one line and the rest of the frame still runs.
#include "engine/core/Guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "CoreFixture.h"
#include "engine/core/FrameRenderer.h"
#include "engine/core/GameObject.h"

namespace engine::test {
namespace {

using Calls = std::vector<std::string>;

// Sees the phases that follow the frame's early ones.
class FrameWitness : public Behaviour {
public:
    // Does not take ownership; the list belongs to the fixture and has to outlive this behaviour,
    // which keeps appending until it is destroyed.
    explicit FrameWitness(Calls* calls) : calls_(calls) {}
    void begin() { startRoutine(watchEnds()); }

protected:
    void lateUpdate() override { calls_->push_back("lateUpdate"); }
    void onGUI() override { calls_->push_back("onGUI"); }

private:
    // Endless on purpose, so one call to begin() covers all the frames of a test. The entry is
    // pushed after the wait, so starting the routine records nothing by itself, and an
    // "endOfFrame" in the list means that a frame really got that far.
    Routine watchEnds() {
        for (;;) {
            co_await endOfFrame();
            calls_->push_back("endOfFrame");
        }
    }
    Calls* calls_;
};

class RecordingRenderer : public FrameRenderer {
public:
    explicit RecordingRenderer(Calls* calls) : calls_(calls) {}
    std::function<void()> onRender;  // may throw
    void renderFrame() override {
        // Recorded before the hook runs, so "renderFrame" is in the list even in the case where
        // the hook throws.
        calls_->push_back("renderFrame");
        if (onRender) onRender();
    }
    void beginGui() override { calls_->push_back("beginGui"); }
    void endGui() override { calls_->push_back("endGui"); }

private:
    Calls* calls_;
};

// Named methods for delayed calls.
class Invoked : public Behaviour {
public:
    explicit Invoked(Calls* calls) {
        defineMethod("Boom", [] { throw std::runtime_error("boom"); });
        // An int is not a std::exception and has no what() text, so the report has to fall back to
        // "unknown exception".
        defineMethod("Raw", [] { throw 42; });
        defineMethod("After", [calls] { calls->push_back("After"); });
    }
};

class GuardTest : public CoreTest {
protected:
    // calls is inherited from the base fixture, so it already exists when its address is taken
    // here.
    GuardTest() : renderer(&calls) {
        engine.setRenderer(&renderer);
        // Ordinary log lines are dropped here. A test that compares the whole exceptions list
        // therefore also proves that nothing else was reported as an exception.
        subscription = engine.log().subscribe([this](const std::string& m, const std::string&, LogType t) {
            if (t == LogType::Exception) exceptions.push_back(m);
        });
        auto* witness = GameObject::create("witness")->addComponent<FrameWitness>(&calls);
        witness->begin();
        invoked = GameObject::create("invoked")->addComponent<Invoked>(&calls);
        doomed = GameObject::create("doomed");
        doomed->addComponent<Recorder>(&calls);
    }
    // The engine belongs to the base fixture and is destroyed after this class's members.
    // Detaching the renderer and the subscription here keeps it from calling into a dead renderer
    // or pushing into a dead list while it goes down.
    ~GuardTest() override {
        engine.setRenderer(nullptr);
        engine.log().unsubscribe(subscription);
    }

    RecordingRenderer renderer;
    Invoked* invoked = nullptr;
    GameObject* doomed = nullptr;
    Calls exceptions;
    int subscription = 0;
};

// Tests presence only; order and repeats do not matter. The frame test relies on this, because
// some entries can turn up more than once.
bool has(const Calls& calls, const std::string& what) {
    return std::find(calls.begin(), calls.end(), what) != calls.end();
}

TEST_F(GuardTest, AThrowingCallIsOneLineAndTheRestOfTheFrameRuns) {
    // One row for each kind of foreign call. arrange only sets the failure up; the throw itself
    // has to happen inside the frame that the loop runs afterwards, since the loop clears the call
    // list after arranging.
    struct Case {
        const char* name;
        std::function<void()> arrange;  // makes one call of this frame throw
        std::string reported;           // the one exception line
        std::string alsoRan;            // what came after it in the same phase
    } cases[] = {
        {"delayed call",
         [this] {
             // Both calls have no delay and come due in the same frame, the failing one first.
             // "After" in the list shows that the throw did not cost the later call its turn.
             invoked->invoke("Boom", 0);
             invoked->invoke("After", 0);
         },
         "Behaviour.Boom on \"invoked\": boom", "After"},
        {"delayed call throwing a non-exception",
         [this] {
             invoked->invoke("Raw", 0);
             invoked->invoke("After", 0);
         },
         "Behaviour.Raw on \"invoked\": unknown exception", "After"},
        {"scene builder",
         [this] {
             // The builder notes itself before it throws, so "builder" proves that the build ran
             // inside the tested frame and not already within loadScene, whose entries would have
             // been cleared.
             engine.scenes().registerScene("Broken", [this](Engine&) {
                 calls.push_back("builder");
                 throw std::runtime_error("boom");
             });
             engine.scenes().loadScene("Broken");
             // A scene load destroys the old scene: these must survive i
             GameObject::dontDestroyOnLoad(GameObject::find("witness"));
             GameObject::dontDestroyOnLoad(GameObject::find("invoked"));
         },
         "scene \"Broken\": boom", "builder"},
        {"renderer", [this] { renderer.onRender = [] { throw std::runtime_error("boom"); }; },
         "renderer: boom", "beginGui"},
        {"main-thread task",
         [this] {
             // The failing task is queued first, so the second one runs only if draining the queue
             // goes on past a throw.
             engine.mainThread().post([] { throw std::runtime_error("boom"); });
             engine.mainThread().post([this] { calls.push_back("next task"); });
         },
         "main-thread task: boom", "next task"},
        {"routine",
         [this] {
             // The lambda is called on the spot and its closure is gone at the end of the
             // statement, while the coroutine lives on. That works because it captures nothing:
             // captures stay in the closure and are not copied into the coroutine's frame.
             invoked->startRoutine([]() -> Routine {
                 // Waiting first moves the throw to a resumption by the engine, away from the code
                 // that starts the routine.
                 co_await nextFrame();
                 throw std::runtime_error("boom");
             }());
         },
         "routine failed: boom", "lateUpdate"},
        {"routine condition",
         [this] {
             // Here the condition throws and not the routine's body. The engine evaluates it while
             // the routine is suspended, which is why the expected line reads "routine condition
             // failed" instead of "routine failed".
             invoked->startRoutine(
                 []() -> Routine { co_await until([]() -> bool { throw std::runtime_error("boom"); }); }());
         },
         "routine condition failed: boom", "lateUpdate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frames(1);  // the witness's routine is under way
        calls.clear();
        exceptions.clear();
        // Each pass destroys the object it made, so the next pass needs a new one.
        doomed = GameObject::create("doomed");
        doomed->addComponent<Recorder>(&calls);
        c.arrange();
        // Destruction is carried out at the end of the frame, so "doomed:onDestroy" in the list
        // shows that the frame reached its very last work.
        GameObject::destroy(doomed);
        // Drops what creating the object recorded, so that the checks below see only entries of
        // the tested frame.
        calls.clear();
        frames(1);
        // Compares the whole list: a second report, or one with different wording, fails as well.
        EXPECT_EQ(exceptions, Calls{c.reported});
        EXPECT_TRUE(has(calls, c.alsoRan));
        for (const char* later :
             {"lateUpdate", "renderFrame", "beginGui", "onGUI", "endGui", "endOfFrame", "doomed:onDestroy"}) {
            EXPECT_TRUE(has(calls, later)) << later << " did not run";
        }
        // The hook would otherwise go on throwing and add a "renderer: boom" line to the rows that
        // follow.
        renderer.onRender = nullptr;
    }
}

// buildError() holds the bare exception text, without the scene's name that the log line carries.
// It lasts until a later build succeeds, which resets it to empty.
TEST_F(GuardTest, AFailingSceneBuildIsKeptForTheHost) {
    engine.scenes().registerScene("Broken", [](Engine&) {
        // Created before the throw, so that the test can tell a scene left half built from one
        // that was rolled back.
        GameObject::create("half");
        throw std::runtime_error("no package");
    });
    engine.scenes().registerScene("Fine", [](Engine&) { GameObject::create("whole"); });
    engine.scenes().loadScene("Broken");
    frames(1);
    EXPECT_EQ(engine.scenes().buildError(), "no package");
    EXPECT_NE(GameObject::find("half"), nullptr) << "the scene stays as far as it got";
    engine.scenes().loadScene("Fine");
    frames(1);
    EXPECT_EQ(engine.scenes().buildError(), "");
    EXPECT_NE(GameObject::find("whole"), nullptr);
}

TEST_F(GuardTest, MessageHandlersAreGuardedOneByOne) {
    struct Handler : Behaviour {
        Handler(bool fails, Calls* calls) {
            defineMessage("Hit", [fails, calls](const std::string& arg) {
                // With the argument "x" the text becomes "bad x", which shows that the argument
                // reached the failing handler too.
                if (fails) throw std::runtime_error("bad " + arg);
                calls->push_back("hit " + arg);
            });
        }
    };
    GameObject* go = GameObject::create("target");
    // The failing handler is added first; in the other order the second one would have run whether
    // or not the throw was caught.
    go->addComponent<Handler>(true, &calls);
    go->addComponent<Handler>(false, &calls);
    // Removes what the fixture's recorder noted when it was created, so the list can be compared
    // as a whole.
    calls.clear();
    // The result counts the handlers that were called, including the one that threw: two, although
    // only one finished.
    EXPECT_EQ(go->sendMessage("Hit", "x"), 2);
    EXPECT_EQ(calls, Calls{"hit x"});
    EXPECT_EQ(exceptions, Calls{"Behaviour.Hit on \"target\": bad x"});
}

// Uses a bare Log without an engine. The description may be a callable or plain text; a callable
// is asked only after a failure, so building a long description costs nothing on the normal path.
TEST(Guard, NamesTheCallOnlyWhenItFails) {
    Log log;
    log.setEchoStderr(false);
    Calls lines;
    log.subscribe([&](const std::string& m, const std::string&, LogType) { lines.push_back(m); });
    int named = 0;
    auto where = [&] {
        ++named;
        return std::string("the call");
    };
    EXPECT_TRUE(guardedCall(log, where, [] {}));
    EXPECT_EQ(named, 0);
    EXPECT_FALSE(guardedCall(log, where, [] { throw std::logic_error("wrong"); }));
    EXPECT_FALSE(guardedCall(log, "plain", [] { throw 7; }));
    // Still one: the successful call never asked for the name, the first failing call asked once,
    // and the last one was given plain text.
    EXPECT_EQ(named, 1);
    EXPECT_EQ(lines, (Calls{"the call: wrong", "plain: unknown exception"}));
}

}  // namespace
}  // namespace engine::test
