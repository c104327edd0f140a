#pragma once

#include <string>
#include <vector>

#include "engine/platform/Console.h"

namespace engine {

// What the console would have shown, for a process without a terminal (tests, CI, a
// launch from a file manager). Keys for its line editor come from type(). Main thread.
class ConsoleRecording {
public:
    enum class Kind { Open, Close, Title, Text, ClearLine, RedrawLine, FinishedLine };
    struct Event {
        Kind kind;
        ConsoleColor color = ConsoleColor::Gray;  // Text: the colour it was written in
        std::string text;                         // Title, Text, RedrawLine, FinishedLine
        bool operator==(const Event&) const = default;
    };

    static const std::vector<Event>& events();
    // The text written, in order, without colours.
    static std::string shownText();
    static void clear();
    // Keys for the line editor: printable bytes, Backspace (8 or 127), Enter (13 or 10),
    // Tab and back-quote. Without an open line editor, Tab and back-quote count as typed
    // while detached and the rest is dropped.
    static void type(const std::string& keys);

    // Consoles opened from now on record even where there is a terminal (a test run by hand).
    static void recordAlways(bool always);
    static bool recordsAlways();

    static std::unique_ptr<ConsoleWindow> createWindow();
    static bool takeDetachedToggle();
};

}  // namespace engine
