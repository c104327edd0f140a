/*
 * Plays short scripts of mouse and finger input against a small canvas and compares the log of
 * handler calls, in order, with the expected one. Each step feeds the engine's input and then runs
 * its frames, so consecutive steps are seen in separate frames. The run method empties the log
 * before the script and returns what the script added. Later tests reuse the same scene with
 * disabled handlers, with handlers that throw or destroy their object, and with a second event
 * system.
 */
#include <string>
#include <vector>

#include "EventFixture.h"
#include "engine/ui/PointerInputModule.h"

namespace engine::ui::test {

namespace {

// One thing the host does, followed by `frames` frames (30 a second).
struct Step {
    enum Op { Move, Press, Release, Wheel, Finger, FingerMove, Lift, Wait } op;
    // A screen position for the pointer and finger steps, but the scroll amount for Wheel. Press,
    // Release and Wait ignore it.
    Vec2 at{};
    int frames = 1;
};

Step move(float x, float y) {
    return {Step::Move, {x, y}};
}
Step press() {
    return {Step::Press};
}
Step release() {
    return {Step::Release};
}
Step wheel(float y) {
    return {Step::Wheel, {0, y}};
}
Step finger(float x, float y) {
    return {Step::Finger, {x, y}};
}
Step fingerTo(float x, float y) {
    return {Step::FingerMove, {x, y}};
}
// The finger may lift away from its last position. In the drag scenario it goes from (120, 80) to
// (120, 85), and no further drag event is expected for that.
Step lift(float x, float y) {
    return {Step::Lift, {x, y}};
}
Step wait(int frames) {
    return {Step::Wait, {}, frames};
}

struct Scenario {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> events;
};

}  // namespace

// A (screen 50, 50) and B (150, 50) take clicks; D (100, 80), 60 x 30, takes drags too; Parent
// (100, 20) has a recorder, its Child in the middle has none.
class PointerTest : public EventTest {
protected:
    void SetUp() override {
        // Offsets are from the canvas centre, screen (100, 50), with y up: -50 lands at x 50, and
        // D's y of -30 at screen y 80.
        target("A", canvas, {40, 40}, {-50, 0});
        target("B", canvas, {40, 40}, {50, 0});
        target<DragRecorder>("D", canvas, {60, 30}, {0, -30});
        GameObject* parent = target("Parent", canvas, {40, 30}, {0, 30});
        // The image makes the child a hit in its own right. With no handler on it, its events have
        // to travel up to Parent.
        element("Child", parent, {10, 10})->addComponent<Image>();
        frames();
    }

    std::vector<std::string> run(const std::vector<Step>& steps) {
        // Drops whatever was logged earlier, so the result holds this script's events alone.
        events();
        for (const Step& s : steps) {
            switch (s.op) {
                case Step::Move:
                    input().setPointer(s.at);
                    break;
                case Step::Press:
                    input().pressMouse(0);
                    break;
                case Step::Release:
                    input().releaseMouse(0);
                    break;
                case Step::Wheel:
                    input().scroll(s.at);
                    break;
                case Step::Finger:
                    // Down, move and up all use the same id, which makes them one continuous
                    // touch.
                    input().touchDown(7, s.at);
                    break;
                case Step::FingerMove:
                    input().touchMove(7, s.at);
                    break;
                case Step::Lift:
                    input().touchUp(7, s.at);
                    break;
                case Step::Wait:
                    break;
            }
            frames(s.frames);
        }
        return events();
    }
};

TEST_F(PointerTest, MouseAndFingersGiveTheExpectedEvents) {
    // D spans x 70 to 130 and y 65 to 95. Moving 9 pixels from the press stays a click, while 10
    // begins a drag and sends the first drag event in the same frame. A release over D gives up,
    // click, drop and end in that order. At (100, 50) the pointer has left D, so click and drop
    // are missing but end still comes. Unlike the mouse, a lifted finger also exits its object.
    const Scenario scenarios[] = {
        {"a click", {move(50, 50), press(), release()}, {"A enter", "A down", "A up", "A click1"}},
        {"a double click within the window",
         {move(50, 50), press(), release(), wait(4), press(), release()},
         {"A enter", "A down", "A up", "A click1", "A down", "A up", "A click2"}},
        {"two clicks too far apart",
         {move(50, 50), press(), release(), wait(9), press(), release()},
         {"A enter", "A down", "A up", "A click1", "A down", "A up", "A click1"}},
        {"a second click elsewhere starts again",
         {move(50, 50), press(), release(), move(150, 50), press(), release()},
         {"A enter", "A down", "A up", "A click1", "A exit", "B enter", "B down", "B up", "B click1"}},
        {"released over another object: no click",
         {move(50, 50), press(), move(150, 50), release()},
         {"A enter", "A down", "A exit", "B enter", "A up"}},
        {"the first handler up the hierarchy",
         {move(100, 20), press(), release(), wheel(2)},
         {"Parent enter", "Parent down", "Parent up", "Parent click1", "Parent scroll2"}},
        {"within the parent, exit only on leaving it",
         {move(100, 20), move(85, 20), move(100, 50)},
         {"Parent enter", "Parent exit"}},
        {"under the drag threshold: a click",
         {move(100, 80), press(), move(109, 80), release()},
         {"D enter", "D down", "D up", "D click1"}},
        {"at the drag threshold: a drag",
         {move(100, 80), press(), move(110, 80), move(112, 80), release()},
         {"D enter", "D down", "D begin", "D drag", "D drag", "D up", "D click1", "D drop", "D end"}},
        {"a drag that leaves the object",
         {move(100, 80), press(), move(100, 50), release()},
         {"D enter", "D down", "D exit", "D begin", "D drag", "D up", "D end"}},
        {"a finger's tap",
         {finger(50, 50), lift(50, 50)},
         {"A enter", "A down", "A up", "A click1", "A exit"}},
        {"a finger's double tap",
         {finger(50, 50), lift(50, 50), wait(3), finger(50, 50), lift(50, 50)},
         {"A enter", "A down", "A up", "A click1", "A exit", "A enter", "A down", "A up", "A click2",
          "A exit"}},
        {"a finger's drag",
         {finger(100, 80), fingerTo(120, 80), lift(120, 85)},
         {"D enter", "D down", "D begin", "D drag", "D up", "D click1", "D drop", "D end", "D exit"}},
    };
    // All scenarios share one scene and one input state, so each has to end with the pointer over
    // nothing. The exit events this causes are discarded with the result of the second run.
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(run(s.steps), s.events);
        run({move(5, 5), wait(12)});  // away, and long enough to forget the last click
    }
}

}  // namespace engine::ui::test

namespace engine::ui::test {

namespace {

// Destroys its own object when pressed, or throws, as a handler may.
class Troublemaker : public Behaviour, public IPointerDownHandler, public IPointerClickHandler {
public:
    enum class Mode { DestroyOnDown, ThrowOnDown } mode;
    explicit Troublemaker(Mode m) : mode(m) {}
    void onPointerDown(PointerEventData&) override {
        // The object is destroyed while its own press is being delivered, so the release that
        // follows finds its target gone.
        if (mode == Mode::DestroyOnDown) GameObject::destroy(gameObject());
        // B's recorder is expected to log down, up and click all the same, so the exception must
        // not escape from event delivery.
        if (mode == Mode::ThrowOnDown) throw std::runtime_error("handler failed");
    }
    void onPointerClick(PointerEventData&) override {}
};

}  // namespace

// Disabled handlers and inactive objects get nothing; a handler that destroys its object or
// throws does not stop the events, and a failure is logged as one line.
TEST_F(PointerTest, HandlersThatAreOffOrMisbehaveDoNotStopTheEvents) {
    // GameObject::find names no engine, so the scope is opened before the first lookup.
    Engine::Scope scope(engine);
    GameObject::find("A")->getComponent<EventRecorder>()->setEnabled(false);
    // The pointer stays over A after this, which is why A, once enabled again, logs an exit at the
    // start of the next script.
    EXPECT_EQ(run({move(50, 50), press(), release()}), std::vector<std::string>{});
    GameObject::find("A")->getComponent<EventRecorder>()->setEnabled(true);

    int failures = 0;
    int hook = engine.log().subscribe([&failures](const std::string& message, const std::string&, LogType) {
        // Adds 1 for each message with the thrown text, so the total also shows that one exception
        // is logged once.
        failures += message.find("handler failed") != std::string::npos;
    });
    GameObject* b = GameObject::find("B");
    b->addComponent<Troublemaker>(Troublemaker::Mode::ThrowOnDown);
    // A, on again, hears that the pointer left it.
    EXPECT_EQ(run({move(150, 50), press(), release()}),
              (std::vector<std::string>{"A exit", "B enter", "B down", "B up", "B click1"}));
    EXPECT_EQ(failures, 1);
    // The hook writes to a local counter, so it is removed before the function ends. B throws
    // again in the next script, by then uncounted.
    engine.log().unsubscribe(hook);

    GameObject::find("A")->addComponent<Troublemaker>(Troublemaker::Mode::DestroyOnDown);
    // The press destroys A, and the script carries on to B to show that input is still handled. It
    // leaves the pointer over B.
    run({move(50, 50), press(), release(), move(150, 50), press(), release()});
    EXPECT_EQ(GameObject::find("A"), nullptr);
    // Nothing is left at A's old place, so leaving B is the only event.
    EXPECT_EQ(run({move(50, 50), press(), release()}), std::vector<std::string>{"B exit"});
}

// Only the current event system reads the input; the one disabled tells its pointer's objects
// that it left them.
TEST_F(PointerTest, TheLastEnabledEventSystemIsTheCurrentOne) {
    Engine::Scope scope(engine);
    EventSystem* second = GameObject::create("Second")->addComponent<EventSystem>();
    EXPECT_EQ(EventSystem::current(engine), second);
    // Each event appears once: with both systems reading the input, A would log everything twice.
    EXPECT_EQ(run({move(50, 50), press(), release()}),
              (std::vector<std::string>{"A enter", "A down", "A up", "A click1"}));
    EXPECT_TRUE(second->isPointerOverGameObject());
    EXPECT_FALSE(system->isPointerOverGameObject());
    second->setEnabled(false);
    // No frame runs between disabling the system and reading the log, so the exit must be sent
    // during setEnabled itself.
    EXPECT_EQ(events(), std::vector<std::string>{"A exit"});
    EXPECT_EQ(EventSystem::current(engine), system);
    // The first system takes over without a second "A exit", since it did not count A as being
    // under its pointer.
    EXPECT_EQ(run({move(150, 50)}), (std::vector<std::string>{"B enter"}));
}

}  // namespace engine::ui::test
