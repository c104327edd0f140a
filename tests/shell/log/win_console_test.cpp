// The console without a terminal: what it would have shown is recorded, and the test types on
// its line editor through the recording.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/ConsoleRecording.h"
#include "shell/log/WinConsole.h"

namespace {

using engine::ConsoleColor;
using engine::ConsoleRecording;
using Kind = engine::ConsoleRecording::Kind;

// The recording is shared by the whole process, so the fixture switches it on and empties it
// before the component opens its console, and undoes both at the end.
class RecordedConsole : public ::testing::Test {
protected:
    RecordedConsole() {
        ConsoleRecording::recordAlways(true);
        ConsoleRecording::clear();
        object = engine::GameObject::create("Console");
        component = object->addComponent<WinConsole>();
    }
    ~RecordedConsole() override {
        // Shutting down may record further events, such as the closing, so the recording is
        // emptied only afterwards and the next test starts from nothing.
        engine.shutdown();
        ConsoleRecording::clear();
        ConsoleRecording::recordAlways(false);
    }
    ConsoleSwitch& console() { return *component->_consoleSwitch; }
    // Returns a copy, which later events cannot change. `from` is an earlier size of the event
    // list, so the list must not have been cleared in between.
    std::vector<ConsoleRecording::Event> eventsFrom(std::size_t from) const {
        const auto& all = ConsoleRecording::events();
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }

    // Declared before the pointers and built before the constructor body runs, because creating an
    // object needs a running engine.
    engine::Engine engine{engine::EngineOptions::manual()};
    engine::GameObject* object = nullptr;
    WinConsole* component = nullptr;
};

TEST_F(RecordedConsole, StartsOpenWithItsTitleAndFirstLine) {
    // The line is redrawn after the text even though it is empty, but no ClearLine comes before
    // it: there was nothing typed to clear.
    const std::vector<ConsoleRecording::Event> expected = {
        {Kind::Open, ConsoleColor::Gray, ""},
        {Kind::Title, ConsoleColor::Gray, "Test command"},
        {Kind::Text, ConsoleColor::White, "Console Started\n"},
        {Kind::RedrawLine, ConsoleColor::Gray, ""},
    };
    EXPECT_EQ(ConsoleRecording::events(), expected);
    EXPECT_FALSE(console().console->isTerminal());
}

TEST_F(RecordedConsole, AWarningWhileTypingClearsTheLineWritesYellowAndRedrawsIt) {
    // The literal is split because a hex escape takes every hex digit that follows, and "cd" would
    // be read as part of it. The keys are a, b, Backspace, c, d, which leaves "acd".
    ConsoleRecording::type(
        "ab\x7f"
        "cd");
    engine.step();
    ASSERT_EQ(console().input->text(), "acd");
    const std::size_t from = ConsoleRecording::events().size();
    engine.log().warning("careful");
    engine.log().error("broken");
    // Each message clears and redraws the line for itself, so two messages in a row give two full
    // rounds, and "acd" survives both.
    const std::vector<ConsoleRecording::Event> expected = {
        {Kind::ClearLine, ConsoleColor::Gray, ""},     {Kind::Text, ConsoleColor::Yellow, "careful\n"},
        {Kind::RedrawLine, ConsoleColor::Gray, "acd"}, {Kind::ClearLine, ConsoleColor::Gray, ""},
        {Kind::Text, ConsoleColor::Red, "broken\n"},   {Kind::RedrawLine, ConsoleColor::Gray, "acd"},
    };
    EXPECT_EQ(eventsFrom(from), expected);
}

TEST_F(RecordedConsole, TheStackTraceIsNotShownAndAFinishedLineRunsNothing) {
    const std::size_t from = ConsoleRecording::events().size();
    engine.log().exception("boom", "at somewhere:12");
    ConsoleRecording::type("go\r");
    engine.step();
    // The trace "at somewhere:12" appears nowhere. The finished line is recorded with its text,
    // but no output follows it, and the editor is left with an empty line.
    const std::vector<ConsoleRecording::Event> expected = {
        {Kind::Text, ConsoleColor::White, "boom\n"},
        {Kind::RedrawLine, ConsoleColor::Gray, ""},
        {Kind::FinishedLine, ConsoleColor::Gray, "go"},
    };
    EXPECT_EQ(eventsFrom(from), expected);
    EXPECT_EQ(console().input->text(), "");
}

TEST_F(RecordedConsole, TabTwiceClosesAndReopensWithoutWhatWasLoggedMeanwhile) {
    for (engine::KeyCode key : {engine::KeyCode::Tab, engine::KeyCode::BackQuote}) {
        SCOPED_TRACE(static_cast<int>(key));
        engine.input().pressKey(key);
        // The key is already up again when the frame runs. The step must still see the press, so a
        // quick tap between two frames is not lost.
        engine.input().releaseKey(key);
        engine.step();
        EXPECT_FALSE(ConsoleSwitch::ishowWindow);
        EXPECT_EQ(console().console, nullptr);
        engine.log().log("while closed");
        engine.input().pressKey(key);
        engine.input().releaseKey(key);
        engine.step();
        EXPECT_TRUE(ConsoleSwitch::ishowWindow);
        ASSERT_NE(console().console, nullptr);
        engine.log().log("after");
    }
    // One "after" for each key and no "while closed", so messages are not saved up for the
    // reopening. "Console Started" also stays single: opening again does not repeat the first
    // line.
    EXPECT_EQ(ConsoleRecording::shownText(), "Console Started\nafter\nafter\n");
}

TEST_F(RecordedConsole, KeysTypedOnTheConsoleToggleItToo) {
    ConsoleRecording::type("x\t");
    engine.step();  // read
    engine.step();  // acted on
    EXPECT_EQ(console().console, nullptr);
    ConsoleRecording::type("`");
    // One frame is enough here, unlike the two above: on a closed console the key is read and
    // acted on in the same step.
    engine.step();
    EXPECT_NE(console().console, nullptr);
}

TEST_F(RecordedConsole, SetIshowWindowFalseClosesAtTheNextFrameAndTrueDoesNotOpen) {
    ConsoleSwitch::SetIshowWindow(false);
    EXPECT_NE(console().console, nullptr) << "acted on in the next frame";
    engine.step();
    EXPECT_EQ(console().console, nullptr);
    ConsoleSwitch::SetIshowWindow(true);
    for (int i = 0; i < 3; ++i) engine.step();
    EXPECT_EQ(console().console, nullptr);
    // The switch has taken note of the new flag, so the console is not closed merely because the
    // change is still waiting to be noticed.
    EXPECT_TRUE(console().oldWindowState);
    engine.log().log("not shown");
    EXPECT_EQ(ConsoleRecording::shownText().find("not shown"), std::string::npos);
}

TEST_F(RecordedConsole, DestroyingTheObjectClosesTheConsoleAndEndsTheMirror) {
    engine::GameObject::destroy(object);
    // Runs a frame so that a destruction put off until then has taken place as well.
    engine.step();
    ASSERT_FALSE(ConsoleRecording::events().empty());
    EXPECT_EQ(ConsoleRecording::events().back().kind, Kind::Close);
    // The engine and its log are still running, so this shows that the console has stopped
    // listening, not that logging has ended.
    engine.log().log("after the end");
    EXPECT_EQ(ConsoleRecording::shownText().find("after the end"), std::string::npos);
}

}  // namespace
