#include <gtest/gtest.h>

#include "engine/platform/TerminalKeys.h"

namespace {

using engine::ConsoleColor;
namespace terminal = engine::terminal;

TEST(TerminalKeys, ConsoleColoursBecomeTheirAnsiColours) {
    const struct {
        ConsoleColor color;
        const char* sequence;
    } cases[] = {
        {ConsoleColor::Yellow, "\x1b[93m"},   {ConsoleColor::Red, "\x1b[91m"},
        {ConsoleColor::White, "\x1b[97m"},    {ConsoleColor::Black, "\x1b[30m"},
        {ConsoleColor::DarkBlue, "\x1b[34m"}, {ConsoleColor::DarkYellow, "\x1b[33m"},
        {ConsoleColor::Gray, "\x1b[37m"},     {ConsoleColor::DarkGray, "\x1b[90m"},
        {ConsoleColor::Cyan, "\x1b[96m"},     {ConsoleColor::DarkMagenta, "\x1b[35m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminal::colorSequence(c.color), c.sequence) << static_cast<int>(c.color);
    }
}

TEST(TerminalKeys, AKeySequenceStillOnItsWayWaits) {
    const struct {
        const char* bytes;
        std::size_t whole;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"ab\x1b", 2},      // Escape alone so far
        {"ab\x1b[", 2},     // a sequence begun
        {"ab\x1b[1;5", 2},  // parameters, no final byte yet
        {"ab\x1b[D", 5},    // left arrow
        {"\x1b[1;5Cx", 7},  // ctrl-right, then a letter
        {"\x1bO", 0},       // F1 begun
        {"\x1bOP", 3},      // F1
        {"\x1b"
         "b",
         2},                         // meta-b
        {"\x1b[D\x1b", 3},           // an arrow, then Escape alone
        {"\x1b[\x7f", 3},            // not a sequence after all
        {"\xc3\xa9", 2},             // é
        {"t\xc3", 1},                // é short of its second byte
        {"\xe5\xb1", 0},             // 屏 short of its last byte
        {"\xe5\xb1\x8f", 3},         // 屏
        {"\x1b[Dx\xf0\x9f\x98", 4},  // an arrow, x, and most of an emoji
        {"\x1b"
         "\xc3",
         1},  // meta and the start of a character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminal::completeKeys(c.bytes), c.whole) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(TerminalKeys, AMessageCannotSteerTheTerminal) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"plain text\n", "plain text\n"},
        {"a\tb", "a\tb"},
        {"\x1b]0;taken\x07", "^[]0;taken^G"},
        {"\x1b[2Jcleared", "^[[2Jcleared"},
        {"windows\r\nline", "windows\nline"},
        {"back\rover", "back^Mover"},
        {"del\x7f", "del^?"},
        {"屏幕宽高:1920*1080", "屏幕宽高:1920*1080"},
    };
    for (const auto& c : cases) EXPECT_EQ(terminal::printable(c.text), c.shown) << c.text;
}

TEST(TerminalKeys, TitlesGoWhereTheTerminalShowsThem) {
    for (const char* term : {"xterm", "xterm-256color", "screen.xterm", "tmux-256color", "rxvt-unicode", "st",
                             "st-256color", "alacritty", "foot", "xterm-kitty"}) {
        EXPECT_TRUE(terminal::showsTitle(term)) << term;
    }
    for (const char* term : {"", "linux", "dumb", "vt100", "vt220", "stterm-not"}) {
        EXPECT_FALSE(terminal::showsTitle(term)) << term;
    }
}

TEST(TerminalKeys, DisplayWidthCountsColumns) {
    const struct {
        const char* text;
        int width;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"屏幕宽高", 8},           // wide
        {"e\xcc\x81", 1},          // e and a combining accent
        {"\xc3\xa9t\xc3\xa9", 3},  // été
        {"a\tb", 2},               // a control character takes no column
        {"\xf0\x9f\x98\x80", 2},   // an emoji
    };
    for (const auto& c : cases) EXPECT_EQ(terminal::displayWidth(c.text), c.width) << c.text;
}

}  // namespace
