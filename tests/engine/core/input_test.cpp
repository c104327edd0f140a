/*
 * Checks that input fed by the host between frames is turned into a steady picture for one frame
 * at a time. The host's calls (press, release, touch, scroll, text) collect until beginFrame, and
 * only then do the queries change. One test runs whole engine frames to show that the calls of a
 * frame agree; the others drive an Input directly. Keys and touches use tables in which each row
 * lists what is fed before a frame and what that frame must then read. Feeding therefore has to
 * come before beginFrame, and beginFrame before the checks.
 */
#include "engine/core/Input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/GameObject.h"

namespace engine::test {
namespace {

// Notes, per frame call, whether Tab went down in this frame.
struct TabWatcher : Behaviour {
    // Entries look like "1:update": the frame number set by the test, then the call that saw the
    // key go down.
    std::vector<std::string> seen;
    void update() override { note("update"); }
    void lateUpdate() override { note("late"); }
    void onGUI() override { note("gui"); }
    void note(const char* call) {
        if (engine().input().getKeyDown(KeyCode::Tab)) seen.push_back(std::to_string(frame) + ":" + call);
    }
    // Set by the test and not by the engine, so that entries can be matched to the test's own
    // count of frames.
    int frame = 0;
};

TEST_F(CoreTest, AKeyIsDownInExactlyOneFrameForEveryCallOfThatFrame) {
    auto* watcher = GameObject::create("w")->addComponent<TabWatcher>();
    // Lets the watcher start before the key is pressed. Nothing is noted here, because Tab is not
    // down yet.
    frames(1);
    // Pressed once and never released, so frames 2 and 3 check that a held key does not count as
    // going down again.
    engine.input().pressKey(KeyCode::Tab);
    // The watcher's own field is the loop counter, so each frame runs with its number already in
    // place.
    for (watcher->frame = 1; watcher->frame <= 3; ++watcher->frame) frames(1);
    EXPECT_EQ(watcher->seen, (std::vector<std::string>{"1:update", "1:late", "1:gui"}));
    EXPECT_TRUE(engine.input().getKey(KeyCode::Tab)) << "still held";
}

// One frame of a key table: what the host fed before it, and what the frame reads.
struct KeyFrame {
    std::vector<std::pair<KeyCode, bool>> fed;  // (key, pressed)
    // What getKey, getKeyDown and getKeyUp must return in this frame. They are independent: a
    // press and a release that both arrive before one frame leave held false, but down and up both
    // true.
    bool held, down, up;
};

TEST_F(CoreTest, KeyStatesFollowTheHostsEventsFrameByFrame) {
    struct Case {
        const char* what;
        std::vector<KeyFrame> frames;
    };
    // The events concern this key alone; Tab is never fed and serves as the control.
    const KeyCode k = KeyCode::BackQuote;
    const Case cases[] = {
        {"press, hold, release",
         {{{{k, true}}, true, true, false},
          {{}, true, false, false},
          {{{k, false}}, false, false, true},
          {{}, false, false, false}}},
        {"pressed and released between two frames: down and up in one frame",
         {{{{k, true}, {k, false}}, false, true, true}, {{}, false, false, false}}},
        {"a repeated press is not a second down",
         {{{{k, true}}, true, true, false}, {{{k, true}}, true, false, false}}},
        {"a release of a key never pressed is nothing", {{{{k, false}}, false, false, false}}},
        {"released and pressed again between frames: held, neither down nor up",
         {{{{k, true}}, true, true, false}, {{{k, false}, {k, true}}, true, true, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Input for each row, so that a key left held by one row cannot leak into the next.
        Input input;
        int n = 0;
        for (const auto& f : c.frames) {
            // Events go in exactly in the listed order, which matters: a press followed by a
            // release ends with the key up.
            for (auto [key, pressed] : f.fed) pressed ? input.pressKey(key) : input.releaseKey(key);
            input.beginFrame();
            EXPECT_EQ(input.getKey(k), f.held) << "frame " << n;
            EXPECT_EQ(input.getKeyDown(k), f.down) << "frame " << n;
            EXPECT_EQ(input.getKeyUp(k), f.up) << "frame " << n;
            EXPECT_FALSE(input.getKey(KeyCode::Tab)) << "other keys untouched";
            ++n;
        }
    }
}

// What a frame of touches looks like: "id:phase@x,y+dx,dy" for each touch, in order.
std::string describe(const Input& input) {
    // Indexed by the numeric value of the phase, so the order of these words has to follow the
    // order of the enumerators.
    static const char* phases[] = {"began", "moved", "still", "ended", "cancelled"};
    std::string out;
    for (const Touch& t : input.touches()) {
        // The separator goes only between touches, so a frame without touches gives an empty
        // string, which the rows expect once the fingers are gone.
        if (!out.empty()) out += " ";
        // The casts drop any fraction. The rows feed whole numbers, so nothing is lost in the
        // comparison.
        out += std::to_string(t.fingerId) + ":" + phases[static_cast<int>(t.phase)] + "@" +
               std::to_string(static_cast<int>(t.position.x)) + "," +
               std::to_string(static_cast<int>(t.position.y)) + "+" +
               std::to_string(static_cast<int>(t.deltaPosition.x)) + "," +
               std::to_string(static_cast<int>(t.deltaPosition.y));
    }
    return out;
}

TEST(InputTouches, EachFrameShowsEveryFingerInOnePhase) {
    using Feed = std::function<void(Input&)>;
    struct Case {
        const char* what;
        std::vector<std::pair<Feed, std::string>> frames;  // fed before the frame, what it shows
    };
    // A frame in which the host reports nothing; a finger that is down must then show as still
    // with no delta.
    const Feed none = [](Input&) {};
    const Case cases[] = {
        {"down, move, still, up, gone",
         {{[](Input& i) {
               i.touchDown(77, {10, 20});
           },
           "0:began@10,20+0,0"},
          {[](Input& i) {
               // Two moves before one frame fold into one. The delta runs from the position last
               // shown, 10,20, to the final 20,30, which gives 10,10; the stop at 15,18 is not
               // seen.
               i.touchMove(77, {15, 18}), i.touchMove(77, {20, 30});
           },
           "0:moved@20,30+10,10"},
          {none, "0:still@20,30+0,0"},
          {[](Input& i) {
               // The lift brings a position of its own, so the ending frame can still have a
               // delta: from 20 to 22 in x gives 2,0.
               i.touchUp(77, {22, 30});
           },
           "0:ended@22,30+2,0"},
          {none, ""}}},
        {"a tap between two frames begins in one and ends in the next",
         {{[](Input& i) {
               // One frame can show a finger in one phase only, so the lift is held back. The
               // first frame begins at 3,3, the last place before the lift, with no delta; the
               // next ends at 4,4 with 1,1.
               i.touchDown(5, {1, 1}), i.touchMove(5, {3, 3}), i.touchUp(5, {4, 4});
           },
           "0:began@3,3+0,0"},
          {none, "0:ended@4,4+1,1"},
          {none, ""}}},
        {"two fingers take the lowest free ids; a new finger reuses a freed one",
         {{[](Input& i) {
               // The host's own numbers do not show through: 100 and 200 become fingers 0 and 1.
               i.touchDown(100, {1, 0}), i.touchDown(200, {2, 0});
           },
           "0:began@1,0+0,0 1:began@2,0+0,0"},
          {[](Input& i) {
               // The lifted finger still fills its id in the frame that shows it as ended; the id
               // is free only after that.
               i.touchUp(100, {1, 0});
           },
           "0:ended@1,0+0,0 1:still@2,0+0,0"},
          {[](Input& i) {
               // The new finger gets id 0 but is listed after finger 1: touches are in order of
               // arrival, not of id.
               i.touchDown(300, {3, 0});
           },
           "1:still@2,0+0,0 0:began@3,0+0,0"}}},
        {"a finger that lifts and comes down again between frames starts again a frame later",
         {{[](Input& i) {
               i.touchDown(9, {0, 0});
           },
           "0:began@0,0+0,0"},
          {[](Input& i) {
               // The same host number lifts and lands before one frame. The end is shown first and
               // the new touch waits one frame, then begins at 8,8 without a delta from the old
               // place.
               i.touchUp(9, {0, 0}), i.touchDown(9, {8, 8});
           },
           "0:ended@0,0+0,0"},
          {none, "0:began@8,8+0,0"}}},
        {"cancelled touches end as cancelled",
         {{[](Input& i) {
               i.touchDown(1, {0, 0}), i.touchDown(2, {5, 5});
           },
           "0:began@0,0+0,0 1:began@5,5+0,0"},
          {[](Input& i) { i.cancelTouches(); }, "0:cancelled@0,0+0,0 1:cancelled@5,5+0,0"},
          {none, ""}}},
        {"moves and ups of unknown fingers, and repeated downs, are ignored",
         {{[](Input& i) {
               // Finger 4 was never down, so its move and lift leave no trace. The second down of
               // finger 6 does not shift it to 3,3; it begins at 2,2.
               i.touchMove(4, {1, 1}), i.touchUp(4, {1, 1}), i.touchDown(6, {2, 2}), i.touchDown(6, {3, 3});
           },
           "0:began@2,2+0,0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Input input;
        int n = 0;
        for (const auto& [feed, shown] : c.frames) {
            feed(input);
            input.beginFrame();
            EXPECT_EQ(describe(input), shown) << "frame " << n++;
        }
    }
}

// The first frame shows everything fed before it. The second is fed nothing and so separates what
// lasts, the pointer position and the held button, from what is cleared: scroll, text and the down
// edge.
TEST(InputPointer, PointerScrollAndTextBelongToTheFrameTheyArriveBefore) {
    Input input;
    input.setPointer({4, 5});
    input.scroll({0, 1});
    // Scroll steps before one frame add up: 0,1 and 0,2 are read as 0,3.
    input.scroll({0, 2});
    input.typeText("ab");
    input.pressMouse(1);
    input.beginFrame();
    EXPECT_EQ(input.mousePosition(), (Vec2{4, 5}));
    EXPECT_EQ(input.mouseScrollDelta(), (Vec2{0, 3}));
    EXPECT_EQ(input.inputString(), "ab");
    EXPECT_TRUE(input.getMouseButtonDown(1));
    EXPECT_TRUE(input.anyKeyDown());
    input.beginFrame();
    EXPECT_EQ(input.mousePosition(), (Vec2{4, 5})) << "the pointer stays where it was";
    EXPECT_EQ(input.mouseScrollDelta(), (Vec2{0, 0}));
    EXPECT_EQ(input.inputString(), "");
    EXPECT_TRUE(input.getMouseButton(1));
    // No key was pressed here, so the held mouse button alone is enough for anyKey.
    EXPECT_TRUE(input.anyKey());
    EXPECT_FALSE(input.anyKeyDown());
}

}  // namespace
}  // namespace engine::test
