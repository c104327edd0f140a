/*
 * Stands in for a terminal by logging console activity as events and taking its keys from a
 * string. The window, the line editor and the static functions share one Record: type() queues
 * keys there, the editor's update() consumes them, and both window and editor append events and
 * move the cursor column. Nothing here locks, so all of it belongs to one thread.
 */
#include "engine/platform/ConsoleRecording.h"

#include "engine/platform/TerminalKeys.h"

namespace engine {

namespace {

using Kind = ConsoleRecording::Kind;

class RecordingInput;

struct Record {
    std::vector<ConsoleRecording::Event> events;
    int column = 0;
    RecordingInput* input = nullptr;  // the open line editor, if any
    std::string typed;                // keys for it, not yet taken
    bool detachedToggle = false;
    bool always = false;
};

// Made on first use, so it is ready whichever caller comes first.
Record& record() {
    static Record r;
    return r;
}

class RecordingInput final : public ConsoleInput {
public:
    RecordingInput() { record().input = this; }
    ~RecordingInput() override {
        // A newer editor may have registered itself before this one goes; its registration must
        // survive.
        if (record().input == this) record().input = nullptr;
    }

    void update() override {
        // The keys are taken out before any is handled: a line handler that calls type() queues
        // keys for the next update instead of changing the string being walked.
        std::string keys = std::move(record().typed);
        record().typed.clear();
        for (char c : keys) {
            if (c == '\t' || c == '`') {
                ++toggles_;
            } else if (c == '\r' || c == '\n') {
                // The line is emptied and its event recorded before the handler runs, so the
                // handler sees an empty text() and whatever it writes is logged after the line.
                // Keys "ab", Backspace, "c", Enter finish the line "ac".
                std::string done = std::move(line_);
                line_.clear();
                record().events.push_back({Kind::FinishedLine, ConsoleColor::Gray, done});
                finishLine(done);
            } else if (c == 8 || c == 127) {
                if (!line_.empty()) line_.pop_back();
            } else if (static_cast<unsigned char>(c) >= 0x20) {
                // Bytes of 0x80 and up, as in UTF-8 text, get here thanks to the unsigned
                // comparison; as a signed char they would be negative and be dropped.
                line_.push_back(c);
            }
        }
        record().column = terminal::displayWidth(line_);
    }

    std::string text() const override { return line_; }

    void clearLine() override {
        record().events.push_back({Kind::ClearLine, ConsoleColor::Gray, {}});
        record().column = 0;
    }

    void redrawLine() override {
        record().events.push_back({Kind::RedrawLine, ConsoleColor::Gray, line_});
        record().column = terminal::displayWidth(line_);
    }

private:
    std::string line_;
};

class RecordingWindow final : public ConsoleWindow {
public:
    ~RecordingWindow() override { close(); }
    bool isTerminal() const override { return false; }
    void open() override {
        if (open_) return;
        open_ = true;
        record().column = 0;
        record().events.push_back({Kind::Open, ConsoleColor::Gray, {}});
    }
    void close() override {
        // The destructor closes too; this check keeps an explicit close() from being recorded
        // twice.
        if (!open_) return;
        open_ = false;
        record().events.push_back({Kind::Close, ConsoleColor::Gray, {}});
    }
    bool isOpen() const override { return open_; }
    void setTitle(std::string_view title) override {
        if (open_) record().events.push_back({Kind::Title, ConsoleColor::Gray, std::string(title)});
    }
    void setTextColor(ConsoleColor color) override { color_ = color; }
    void write(std::string_view text) override {
        if (!open_) return;
        record().events.push_back({Kind::Text, color_, std::string(text)});
        // Text without a line end moves the column on: "abc" at column 2 gives 5. Otherwise what
        // follows the last line end counts from 0, so "ab\ncd" gives 2.
        const std::size_t lineEnd = text.rfind('\n');
        record().column = lineEnd == std::string_view::npos
                              ? record().column + terminal::displayWidth(text)
                              : terminal::displayWidth(text.substr(lineEnd + 1));
    }
    int cursorLeft() const override { return record().column; }
    std::unique_ptr<ConsoleInput> createInput() override { return std::make_unique<RecordingInput>(); }

private:
    ConsoleColor color_ = ConsoleColor::Gray;
    bool open_ = false;
};

}  // namespace

// This is the live list, not a copy: later console activity adds to it and may invalidate
// references to its elements.
const std::vector<ConsoleRecording::Event>& ConsoleRecording::events() {
    return record().events;
}

std::string ConsoleRecording::shownText() {
    std::string text;
    for (const auto& e : record().events) {
        if (e.kind == Kind::Text) text += e.text;
    }
    return text;
}

// The open editor stays registered and keeps the line it holds, and the recordAlways() setting
// stays as it was.
void ConsoleRecording::clear() {
    Record& r = record();
    r.events.clear();
    r.typed.clear();
    r.column = 0;
    r.detachedToggle = false;
}

void ConsoleRecording::type(const std::string& keys) {
    Record& r = record();
    if (r.input) {
        r.typed += keys;
    } else if (keys.find_first_of("\t`") != std::string::npos) {
        r.detachedToggle = true;
    }
}

void ConsoleRecording::recordAlways(bool always) {
    record().always = always;
}

bool ConsoleRecording::recordsAlways() {
    return record().always;
}

std::unique_ptr<ConsoleWindow> ConsoleRecording::createWindow() {
    return std::make_unique<RecordingWindow>();
}

bool ConsoleRecording::takeDetachedToggle() {
    // Reading resets the flag, so several toggle keys typed since the last call count as one.
    return std::exchange(record().detachedToggle, false);
}

}  // namespace engine
