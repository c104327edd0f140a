// The pointer and drag triggers, the touch-ignore filter and the click area, driven through the
// engine's input and seen from Lua.
#include <string>
#include <vector>

#include "shell/ui/ClickArea.h"
#include "shell/ui/DragTrigger.h"
#include "shell/ui/TouchIgnore.h"
#include "shell/ui/TouchTrigger.h"
#include "tests/shell/ui/TriggerScene.h"

namespace {

using engine::Vec2;

// A host action followed by `frames` frames, or a check of the journal so far.
struct Step {
    // Press and Release ignore `at` and act wherever the last Move left the pointer, so a Move has
    // to come before them. Finger and Lift carry their own position.
    enum Op { Move, Press, Release, Finger, Lift, Wait, Expect } op;
    Vec2 at{};
    // One frame follows each host action by default, so the engine sees a press and its release in
    // separate frames. Changing this shifts the timing of the double-click scenarios.
    int frames = 1;
    // Compared with the whole journal in an Expect step; the other operations leave it empty.
    std::vector<std::string> expect{};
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
Step finger(float x, float y) {
    return {Step::Finger, {x, y}};
}
Step lift(float x, float y) {
    return {Step::Lift, {x, y}};
}
// The action itself does nothing; the time passes in the `frames` call that ends each step in
// `play`.
Step wait(int frames) {
    return {Step::Wait, {}, frames};
}
// Zero frames, so a check costs no time and can stand between two waits without lengthening them.
Step expect(std::vector<std::string> lines) {
    return {Step::Expect, {}, 0, std::move(lines)};
}

// One row of a test table. The Lua text runs after `play` has reset the triggers, so it names only
// the settings that differ from style 0, swallowing on and touches on.
struct Scenario {
    const char* name;
    const char* lua;  // sets the triggers up
    std::vector<Step> steps;
};

// Takes three frames, one for each step. Two calls in a row therefore put their releases three
// frames apart, and a `wait(3)` between them makes that six: 0.2 s at 30 frames a second.
std::vector<Step> clickAt(float x, float y) {
    return {move(x, y), press(), release()};
}

// Lets a scenario mix `clickAt` with single steps, which need braces of their own to form a list:
// `join({clickAt(x, y), {wait(8), expect({})}})` gives 3 + 2 = 5 steps in that order.
std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Button (960, 540) lies on Behind; Drag (1260, 540); IgnoredButton (660, 540) below a TouchIgnore,
// on Floor; Area (960, 240) is a click area.
class TriggersTest : public shelltest::TriggerSceneTest {
protected:
    // Offsets count from the canvas centre, screen point (960, 540), with y upwards, while input
    // positions have y downwards: Area at {0, 300} is clicked at 540 - 300 = 240. Creation order
    // matters too, because a later sibling lies above an earlier one: Behind has to precede
    // Button, and Floor has to precede Ignored.
    TriggersTest() {
        auto image = [this](const std::string& name, engine::GameObject* parent, Vec2 size, Vec2 at) {
            engine::GameObject* go = element(name, parent, size, at);
            add<engine::ui::Image>(go);
            return go;
        };
        add<TouchTrigger>(image("Behind", canvas, {400, 400}, {0, 0}));
        add<TouchTrigger>(image("Button", canvas, {100, 100}, {0, 0}));
        // Behind ends at x = 960 + 200 = 1160 and Drag starts at 1260 - 50 = 1210, so a drag
        // scenario does not touch Behind.
        add<DragTrigger>(image("Drag", canvas, {100, 100}, {300, 0}));
        add<TouchTrigger>(image("Floor", canvas, {200, 200}, {-300, 0}));
        engine::GameObject* ignored = element("Ignored", canvas, {100, 100}, {-300, 0});
        // The filter sits on the parent, which has no image of its own; the scenario clicks the
        // child to show that the filter covers what is below it in the hierarchy.
        add<TouchIgnore>(ignored);
        add<TouchTrigger>(image("IgnoredButton", ignored, {100, 100}, {0, 0}));
        engine::GameObject* area = element("Area", canvas, {100, 100}, {0, 300});
        // No Image is added here: the click area is itself the graphic that the pointer hits, and
        // the TouchTrigger next to it receives the click.
        add<ClickArea>(area);
        add<TouchTrigger>(area);
    }

    // Runs one scenario on objects shared with the scenarios before it, so it first drops every
    // trigger's callbacks and restores style, swallowing and touch state. A setting newly changed
    // by a scenario has to be added to this reset, or it leaks into the next one. Looking up Drag
    // as a TouchTrigger works because DragTrigger derives from it.
    void play(const Scenario& s) {
        run(R"lua(
            for _, name in ipairs({"Behind", "Button", "Floor", "IgnoredButton", "Area", "Drag"}) do
                local t = find(name, TouchTrigger)
                t:OnDestory()
                t:setParamStyle(0)
                t:setIsSwallow(true)
                t:setTouchEnabled(true)
            end
        )lua");
        run(s.lua);
        // Reading the journal also empties it, so the scenario starts without lines left from the
        // setup.
        journal();
        for (const Step& step : s.steps) {
            switch (step.op) {
                case Step::Move:
                    input().setPointer(step.at);
                    break;
                case Step::Press:
                    input().pressMouse(0);
                    break;
                case Step::Release:
                    input().releaseMouse(0);
                    break;
                case Step::Finger:
                    // Finger and Lift use the same touch id, so that the lift ends the touch that
                    // the finger began.
                    input().touchDown(3, step.at);
                    break;
                case Step::Lift:
                    input().touchUp(3, step.at);
                    break;
                case Step::Wait:
                    break;
                case Step::Expect:
                    // Sees just the lines since the previous check. An empty expectation thus
                    // means that nothing was reported in between, not that nothing was reported at
                    // all.
                    EXPECT_EQ(journal(), step.expect);
                    break;
            }
            frames(step.frames);
        }
        // Away from everything, long enough for any wait to end.
        input().setPointer({5, 5});
        // 20 frames are about 0.67 s, well past the 0.25 s a click waits for a second one. A late
        // report fails the scenario that caused it instead of turning up in the next, so each
        // scenario has to expect all of its lines.
        frames(20);
        EXPECT_EQ(journal(), std::vector<std::string>{}) << "after the scenario";
    }
};

// The waits straddle the 0.25 s limit, which is 7.5 frames at 30 a second: six frames after the
// click's last step nothing may be reported, and two more bring the click. The drag rows do the
// same with distance: from 1260 a move to 1270 (10 pixels) begins a drag, one to 1269 (9 pixels)
// does not. The first move past the threshold gives both "begin" and "drag", and the click still
// arrives, between "up" and "end".
TEST_F(TriggersTest, ClicksDoubleClicksPressesAndReleasesReachLua) {
    // Callbacks get 1 and the target, then whatever the style adds: nothing for 0, the screen
    // position for 1, the event for 7. In the row that passes a double click on, two clicks below
    // the swallowing limit give Behind one report, not two.
    const Scenario scenarios[] = {
        {"without a double-click function a click is reported at once",
         R"(find("Button", TouchTrigger):setLuaCallback(rec("click"), "T", rec("down"), rec("up")))",
         join({clickAt(960, 540), {expect({"down 1 T", "up 1 T", "click 1 T"})}})},
        {"with one, the click is reported 0.25 s later",
         R"(local t = find("Button", TouchTrigger)
            t:setLuaCallback(rec("click"), "T")
            t:setLuaDoubleClick(rec("double"), "T"))",
         join({clickAt(960, 540), {expect({}), wait(6), expect({}), wait(2), expect({"click 1 T"})}})},
        {"two clicks 0.2 s apart make a double click with the second event",
         R"(local t = find("Button", TouchTrigger)
            t:setLuaCallback(rec("click"), "T")
            t:setLuaDoubleClick(rec("double"), "T")
            t:setParamStyle(1))",
         join({clickAt(950, 540),
               {wait(3)},
               clickAt(970, 530),
               {expect({"double 1 T 970 530"}), wait(10), expect({})}})},
        {"a third quick click starts a new wait",
         R"(local t = find("Button", TouchTrigger)
            t:setLuaCallback(rec("click"), "T")
            t:setLuaDoubleClick(rec("double"), "T"))",
         join({clickAt(960, 540),
               clickAt(960, 540),
               {expect({"double 1 T"})},
               clickAt(960, 540),
               {expect({}), wait(8), expect({"click 1 T"})}})},
        {"a finger's quick double tap",
         R"(local t = find("Button", TouchTrigger)
            t:setLuaCallback(rec("click"), "T")
            t:setLuaDoubleClick(rec("double"), "T"))",
         {finger(960, 540), lift(960, 540), wait(2), finger(960, 540), lift(960, 540),
          expect({"double 1 T"})}},
        {"style 1 gives the screen position",
         R"(local t = find("Button", TouchTrigger)
            t:setLuaCallback(rec("click"), "T", rec("down"), rec("up"))
            t:setParamStyle(1))",
         join({clickAt(961, 541), {expect({"down 1 T 961 541", "up 1 T 961 541", "click 1 T 961 541"})}})},
        {"another style gives the pointer event itself",
         R"(local t = find("Button", TouchTrigger)
            t:setLuaCallback(function(one, target, e)
                journal[#journal + 1] = table.concat({one, target, e.clickCount, e.position.x, e.position.y,
                    tostring(e.pointerPress == Engine.GameObject.Find("Button"))}, " ")
            end, "T")
            t:setParamStyle(7))",
         join({clickAt(962, 542), {expect({"1 T 1 962 542 true"})}})},
        {"touches off: no callback and nothing passed on",
         R"(local t = find("Button", TouchTrigger)
            t:setLuaCallback(rec("click"), "T", rec("down"), rec("up"))
            t:setIsSwallow(false)
            t:setTouchEnabled(false)
            find("Behind", TouchTrigger):setLuaCallback(rec("behind"), "B"))",
         join({clickAt(960, 540), {expect({})}})},
        {"no click function and swallowing off: the click still goes below",
         R"(local t = find("Button", TouchTrigger)
            t:setLuaCallback(nil, "T", rec("down"))
            t:setIsSwallow(false)
            find("Behind", TouchTrigger):setLuaCallback(rec("behind"), "B"))",
         join({clickAt(960, 540), {expect({"down 1 T", "behind 1 B"})}})},
        {"swallowing on: the click stays",
         R"(find("Button", TouchTrigger):setLuaCallback(rec("click"), "T")
            find("Behind", TouchTrigger):setLuaCallback(rec("behind"), "B"))",
         join({clickAt(960, 540), {expect({"click 1 T"})}})},
        {"a double click is passed on too",
         R"(local t = find("Button", TouchTrigger)
            t:setLuaDoubleClick(rec("double"), "T")
            t:setIsSwallow(false)
            find("Behind", TouchTrigger):setLuaCallback(rec("behind"), "B"))",
         join({clickAt(960, 540), clickAt(960, 540), {expect({"double 1 T", "behind 1 B"})}})},
        {"a new double-click target is the target of every callback",
         R"(local t = find("Button", TouchTrigger)
            t:setLuaCallback(rec("click"), "T", rec("down"), rec("up"))
            t:setLuaDoubleClick(rec("double"), "N"))",
         join({clickAt(960, 540), {wait(8), expect({"down 1 N", "up 1 N", "click 1 N"})}})},
        {"OnDestory drops the callbacks",
         R"(local t = find("Button", TouchTrigger)
            t:setLuaCallback(rec("click"), "T", rec("down"), rec("up"))
            t:OnDestory())",
         join({clickAt(960, 540), {expect({})}})},
        {"below a TouchIgnore the click reaches what lies behind",
         R"(find("IgnoredButton", TouchTrigger):setLuaCallback(rec("ignored"), "I")
            find("Floor", TouchTrigger):setLuaCallback(rec("floor"), "F"))",
         join({clickAt(660, 540), {expect({"floor 1 F"})}})},
        {"a click area takes clicks", R"(find("Area", TouchTrigger):setLuaCallback(rec("area"), "A"))",
         join({clickAt(960, 240), {expect({"area 1 A"})}})},
        {"a drag past the threshold",
         R"(local d = find("Drag", DragTrigger)
            d:setLuaCallback(rec("click"), "D", rec("down"), rec("up"), rec("begin"), rec("drag"), rec("end")))",
         {move(1260, 540), press(), move(1270, 540), move(1280, 545), release(),
          expect({"down 1 D", "begin 1 D", "drag 1 D", "drag 1 D", "up 1 D", "click 1 D", "end 1 D"})}},
        {"a move under the threshold is no drag",
         R"(local d = find("Drag", DragTrigger)
            d:setLuaCallback(rec("click"), "D", rec("down"), rec("up"), rec("begin"), rec("drag"), rec("end")))",
         {move(1260, 540), press(), move(1269, 540), release(), expect({"down 1 D", "up 1 D", "click 1 D"})}},
        {"a drag trigger answers the base's setters and keeps the base's callbacks",
         R"(local d = find("Drag", DragTrigger)
            d:setLuaCallback(rec("click"), "D", rec("down"))
            d:setParamStyle(1)
            d:setTouchEnabled(false))",
         join({clickAt(1260, 540), {expect({})}})},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        play(s);
    }
}

// Script errors in a callback are logged once and the event system goes on.
TEST_F(TriggersTest, ACallbackThatFailsIsLoggedAndTheNextClickStillWorks) {
    // The failing function is the click callback, the last of the sequence, while "down" still
    // records. With no double-click function set, the click is reported without a wait.
    run(R"(find("Button", TouchTrigger):setLuaCallback(function() error("boom") end, "T", rec("down")))");
    for (int i = 0; i < 2; ++i) {
        input().setPointer({960, 540});
        frames(1);
        input().pressMouse(0);
        frames(1);
        input().releaseMouse(0);
        frames(1);
    }
    // The second "down" shows that presses still arrive after the first error; the log count below
    // shows that the second click reached its callback as well.
    EXPECT_EQ(journal(), (std::vector<std::string>{"down 1 T", "down 1 T"}));
    EXPECT_EQ(countPrefix("pointer handler of TouchTrigger"), 2);
}

}  // namespace

namespace {

// The classes under their script names with their members; a drag trigger shows its base's.
TEST_F(TriggersTest, TheClassesAreRegisteredUnderTheirNames) {
    // `class` walks a dotted name from the global table, so "GameLib.ui.UIScrollView" is looked up
    // in three steps and a failure names the missing part. Members are read through the class by
    // plain indexing, which is how inherited ones count for DragTrigger.
    run(R"lua(
        local function class(name)
            local t = _G
            for part in name:gmatch("[^.]+") do t = assert(t[part], name .. ": no " .. part) end
            return t
        end
        local classes = {
            {"TouchIgnore", {"IsRaycastLocationValid"}},
            {"TouchTrigger", {"setLuaCallback", "setLuaDoubleClick", "setParamStyle", "setIsSwallow",
                "setTouchEnabled", "OnPointerClick", "OnPointerDown", "OnPointerUp", "OnDestory"}},
            {"DragTrigger", {"setLuaCallback", "OnBeginDrag", "OnDrag", "OnEndDrag", "OnDestory",
                "setIsSwallow", "setTouchEnabled", "setParamStyle", "setLuaDoubleClick"}},
            {"GameLib.ui.UIScrollContent", {}},
            {"GameLib.ui.UIScrollView", {}},
            {"Engine.UI.ClickArea", {}},
        }
        for _, entry in ipairs(classes) do
            local c = class(entry[1])
            assert(tostring(c) == "class " .. entry[1], tostring(c))
            assert(c.New == nil, entry[1] .. " is a component: no New")
            for _, member in ipairs(entry[2]) do
                assert(type(c[member]) == "function", entry[1] .. "." .. member .. " is missing")
            end
        end
        -- A TouchIgnore rejects every point; a drag trigger is a touch trigger.
        local ignore = find("Ignored", TouchIgnore)
        assert(ignore:IsRaycastLocationValid(Engine.Vector2.New(0, 0), nil) == false)
        assert(find("Drag", TouchTrigger) == find("Drag", DragTrigger))
        -- The area is a UI graphic.
        assert(find("Area", Engine.UI.Graphic).raycastTarget == true)
        -- Scripts may call the handlers themselves.
        local t = find("Button", TouchTrigger)
        t:setLuaCallback(rec("click"), "S", rec("down"), rec("up"))
        local e = Engine.EventSystems.PointerEventData.New()
        t:OnPointerDown(e)
        t:OnPointerUp(e)
        t:OnPointerClick(e)
    )lua");
    // The handlers were called directly, with a fresh event and no host input. The test advances
    // no frame before this check, so all three have to report during the call.
    EXPECT_EQ(journal(), (std::vector<std::string>{"down 1 S", "up 1 S", "click 1 S"}));
}

}  // namespace
