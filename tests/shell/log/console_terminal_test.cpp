// The desktop console on a real pseudo-terminal: a child process runs WinConsole on it, the
// test types keys there, reads what the terminal shows and checks the terminal's settings.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <string>

#include "tests/support/PtyProcess.h"

namespace {

using testsupport::PtyProcess;

std::string childPath() {
    return std::string(SHELL_BINARY_DIR) + "/tests/shell/log/console_terminal_child";
}

// Counts matches that do not overlap, because the search resumes behind the whole match: "aa" is
// found twice in "aaaa". `part` must not be empty, or the search would never advance.
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Every test gets a fresh child process. The child works at its own pace, so tests wait for an
// answer or for text on the terminal before they check anything that depends on it.
class ConsoleTerminal : public ::testing::Test {
protected:
    // These checks sit in SetUp and not in a constructor because a fatal assertion needs a
    // function it can return from, and a failure here also keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitFor("Console Started")) << child.output() << " status " << child.wait(0);
    }
    // Called by the tests themselves, so that they can still look at the output written during the
    // exit. The wait status is raw: WIFEXITED tells a normal end from a signal before the exit
    // code is read.
    void quit() {
        EXPECT_EQ(child.command("quit"), "ok");
        const int status = child.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(child.settingsAsAtStart()) << "the terminal's settings after the exit";
    }

    PtyProcess child{{childPath()}, true};
};

TEST_F(ConsoleTerminal, OpensWithItsTitleAndTakesTheTerminalUntilItCloses) {
    const std::string out = child.output();
    // This is the xterm sequence that sets the window title, ended by the bell character.
    EXPECT_NE(out.find("\x1b]0;Test command\x07"), std::string::npos) << out;
    EXPECT_LT(out.find("\x1b]0;Test command\x07"), out.find("Console Started")) << "the title comes first";
    EXPECT_FALSE(child.settingsAsAtStart()) << "the line editor reads key by key";
    quit();
    // The first sequence saves the terminal's title and the second restores it. The counts are
    // compared after quit() because the last restore is only written when the console closes.
    EXPECT_EQ(occurrences(child.output(), "\x1b[22;0t"), occurrences(child.output(), "\x1b[23;0t"))
        << "the terminal's own title is given back";
}

TEST_F(ConsoleTerminal, TogglingTwiceClosesAndReopensAndWhatWasLoggedMeanwhileStaysUnshown) {
    // Each way starts with an open console and leaves it open, so the rounds can follow one
    // another in the same child. On a closed console the terminal is back in its own line mode,
    // which is why the keys typed there to open it end with Return.
    const struct {
        const char* name;
        std::function<void(PtyProcess&)> close, open;
    } ways[] = {
        {"the terminal's Tab, then the window's Tab", [](PtyProcess& p) { p.type("\t"); },
         [](PtyProcess& p) { p.command("key tab"); }},
        {"the window's back-quote, then a back-quote line on the terminal",
         [](PtyProcess& p) { p.command("key backquote"); }, [](PtyProcess& p) { p.type("`\r"); }},
        {"the window's Tab, then a Tab line on the terminal", [](PtyProcess& p) { p.command("key tab"); },
         [](PtyProcess& p) { p.type("\t\r"); }},
    };
    int round = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ++round;
        way.close(child);
        ASSERT_EQ(child.command("until closed"), "ok");
        EXPECT_TRUE(child.settingsAsAtStart()) << "a closed console gives the terminal back as it was";
        child.command("log warning hidden " + std::to_string(round));
        child.command("frames 2");
        way.open(child);
        ASSERT_EQ(child.command("until open"), "ok");
        child.command("log log shown " + std::to_string(round));
        // Waiting for this round's number keeps an earlier "shown" from satisfying the check. The
        // terminal shows text in order, so by now a leaked "hidden" line would be in the output as
        // well.
        ASSERT_TRUE(child.waitFor("shown " + std::to_string(round))) << child.output();
    }
    quit();
    const std::string out = child.output();
    EXPECT_EQ(out.find("hidden"), std::string::npos) << out;
    // One title from the start and one from each of the three rounds.
    EXPECT_EQ(occurrences(out, "\x1b]0;Test command\x07"), 4) << "a title at every opening";
}

TEST_F(ConsoleTerminal, AMessageWhileALineIsTypedClearsItPrintsInColourAndShowsItAgain) {
    child.type("abc");
    ASSERT_EQ(child.command("until-text abc"), "ok");
    ASSERT_TRUE(child.waitFor("abc"));
    // Marks where the typed text was echoed. The later searches start here, so the title and the
    // first line cannot match by accident.
    const std::size_t typed = child.output().rfind("abc");
    child.command("log warning careful");
    ASSERT_TRUE(child.waitFor("careful", typed));
    ASSERT_TRUE(child.waitFor("abc", child.output().find("careful"))) << child.output();
    EXPECT_EQ(child.command("state"), "open abc") << "the typed line is kept";

    const std::string out = child.output();
    // A carriage return followed by the sequence that erases from the cursor to the end of the
    // screen. It must come before the message, or the message would be written into the typed
    // line.
    const std::size_t clear = out.find("\r\x1b[J", typed);
    const std::size_t message = out.find("\x1b[93mcareful\x1b[0m\r\n", typed);
    ASSERT_NE(clear, std::string::npos) << out;
    ASSERT_NE(message, std::string::npos) << "yellow, then a line end: " << out;
    EXPECT_LT(clear, message);
    EXPECT_NE(out.find("abc", message), std::string::npos) << "the line is shown again below";
    quit();
}

TEST_F(ConsoleTerminal, EachSeverityHasItsColourAndAnEmptyLineIsNotCleared) {
    child.type("typed\r");
    ASSERT_EQ(child.command("until-text "), "ok") << "a finished line starts an empty one";
    // 93 is bright yellow, 91 bright red and 97 bright white, and 0 resets the colour. Exceptions
    // and asserts share the white of plain logs; only warnings and errors stand out.
    const struct {
        const char* type;
        const char* text;
        const char* shown;
    } cases[] = {
        {"warning", "w1", "\x1b[93mw1\x1b[0m\r\n"}, {"error", "e1", "\x1b[91me1\x1b[0m\r\n"},
        {"log", "l1", "\x1b[97ml1\x1b[0m\r\n"},     {"exception", "x1", "\x1b[97mx1\x1b[0m\r\n"},
        {"assert", "a1", "\x1b[97ma1\x1b[0m\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Taken before the message is logged, so that both checks look at this case's output only.
        const std::size_t from = child.output().size();
        child.command(std::string("log ") + c.type + " " + c.text);
        ASSERT_TRUE(child.waitFor(c.shown, from)) << child.output().substr(from);
        EXPECT_EQ(child.output().find("\x1b[J", from), std::string::npos) << "nothing typed, nothing cleared";
    }
    EXPECT_EQ(child.command("state"), "open ") << "the typed line ran nothing";
    quit();
}

TEST_F(ConsoleTerminal, SetIshowWindowClosesAtTheNextFrameButDoesNotOpen) {
    // This command runs no frame in the child, so the console can still be seen open before
    // "frames 1" lets it act on the flag.
    child.command("show 0");
    EXPECT_EQ(child.command("state"), "open ") << "not before the next frame";
    child.command("frames 1");
    EXPECT_EQ(child.command("state"), "closed");
    EXPECT_TRUE(child.settingsAsAtStart());

    child.command("show 1");
    child.command("frames 5");
    EXPECT_EQ(child.command("state"), "closed") << "only the keys open it";
    child.command("log log unseen");
    child.command("frames 1");
    EXPECT_EQ(child.output().find("unseen"), std::string::npos);
    quit();
}

TEST_F(ConsoleTerminal, TheLineEditorEditsAndNeverWaitsForAKey) {
    // Left twice and an insertion, then Backspace: libedit's editing on the terminal's keys.
    child.type("hello\x1b[D\x1b[DX");
    // Two steps left from the end of "hello" put the cursor between the two l's, which gives
    // "helXlo". Backspace then removes the X in front of the cursor and leaves "hello".
    ASSERT_EQ(child.command("until-text helXlo"), "ok");
    child.type("\x7f");
    ASSERT_EQ(child.command("until-text hello"), "ok");
    // No key arrives now: frames still run.
    EXPECT_EQ(child.command("frames 50"), "ok");
    quit();
}

TEST_F(ConsoleTerminal, TypedTextIsUtf8WhateverTheProcessLocale) {
    // Split inside a character: the rest comes with the next read.
    child.type("\xc3\xa9t\xc3");
    // The bytes c3 a9 form one é. These frames make the child read the lone c3 first, so it has to
    // be held until a9 arrives and must not be dropped or shown as a broken character.
    child.command("frames 3");
    child.type("\xa9 屏幕");
    ASSERT_EQ(child.command("until-text \xc3\xa9t\xc3\xa9 屏幕"), "ok") << child.command("state");
    quit();
}

}  // namespace
