#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

// The sixteen text colours of a console, by their classic numbers (bit 0 blue, 1 green,
// 2 red, 3 bright).
enum class ConsoleColor : int {
    Black = 0,
    DarkBlue = 1,
    DarkGreen = 2,
    DarkCyan = 3,
    DarkRed = 4,
    DarkMagenta = 5,
    DarkYellow = 6,
    Gray = 7,
    DarkGray = 8,
    Blue = 9,
    Green = 10,
    Cyan = 11,
    Red = 12,
    Magenta = 13,
    Yellow = 14,
    White = 15,
};

// The line being typed at a console, with editing. Nothing here waits: update() takes
// only what has been typed already.
class ConsoleInput {
public:
    using LineHandler = std::function<void(const std::string& line)>;
    virtual ~ConsoleInput() = default;

    // Edits the line with the keys typed since the last call; a finished line (Enter)
    // goes to the handler and the line starts empty again.
    virtual void update() = 0;
    virtual std::string text() const = 0;
    // Takes the typed line off the screen, so that other text can be written there, and
    // puts it back (after that text) where the cursor is.
    virtual void clearLine() = 0;
    virtual void redrawLine() = 0;

    void setLineHandler(LineHandler handler) { onLine_ = std::move(handler); }
    // Tab and back-quote typed since the last call: they toggle the console and never
    // enter the line.
    int takeToggleKeys() { return std::exchange(toggles_, 0); }

protected:
    void finishLine(const std::string& line) {
        if (onLine_) onLine_(line);
    }
    int toggles_ = 0;

private:
    LineHandler onLine_;
};

// The desktop text console: the terminal the process was started from when standard input
// and output are a terminal (and the process is in its foreground), otherwise a recording
// of what a console would have shown (see ConsoleRecording.h). Main thread.
class ConsoleWindow {
public:
    static std::unique_ptr<ConsoleWindow> create();
    // Tab or back-quote typed on the terminal while no console is attached to it. The
    // terminal is then in its own line mode: they count once Enter ends their line.
    static bool toggleTypedWhileDetached();

    virtual ~ConsoleWindow() = default;
    virtual bool isTerminal() const = 0;
    // Attaches to the terminal; close() detaches and gives the terminal back with the
    // settings (and title, where it keeps a stack of them) it had before.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Where the terminal shows a title; ignored elsewhere.
    virtual void setTitle(std::string_view title) = 0;
    // For the text written after it.
    virtual void setTextColor(ConsoleColor color) = 0;
    virtual void write(std::string_view text) = 0;
    // The cursor's column, 0 at the left; the typed line counts.
    virtual int cursorLeft() const = 0;
    // The line editor of this console; it belongs to it and goes before it.
    virtual std::unique_ptr<ConsoleInput> createInput() = 0;
};

}  // namespace engine
