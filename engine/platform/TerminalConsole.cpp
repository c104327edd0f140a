// The desktop console on the terminal the process was started from: messages in ANSI
// colours, and an input line edited by libedit that never waits for a key.
#include <histedit.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Utf8.h"
#include "engine/platform/Console.h"
#include "engine/platform/ConsoleRecording.h"
#include "engine/platform/TerminalKeys.h"
#include "engine/platform/TerminalSettings.h"

namespace engine {

namespace {

constexpr const char* kResetColor = "\x1b[0m";

int attachedWindows = 0;
bool stdinEnded = false;  // the terminal hung up: nothing more to read

void emit(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// What is waiting on standard input, without waiting for more; empty at the end of input.
std::string readAvailable() {
    std::string bytes;
    if (stdinEnded) return bytes;
    for (int rounds = 0; rounds < 16; ++rounds) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        if (!(p.revents & POLLIN)) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) stdinEnded = true;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            stdinEnded = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

int terminalColumns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// The editor decodes keys and encodes its line in the locale's character set: it works in
// UTF-8 on this thread whatever the process's locale is.
locale_t utf8Locale() {
    static const locale_t locale = [] {
        locale_t fromEnvironment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (fromEnvironment) {
            const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, fromEnvironment), "UTF-8") == 0;
            if (utf8) return fromEnvironment;
            freelocale(fromEnvironment);
        }
        return newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    }();
    return locale;
}

class InUtf8 {
public:
    InUtf8() : outer_(utf8Locale() ? uselocale(utf8Locale()) : static_cast<locale_t>(0)) {}
    ~InUtf8() {
        if (outer_) uselocale(outer_);
    }
    InUtf8(const InUtf8&) = delete;
    InUtf8& operator=(const InUtf8&) = delete;

private:
    locale_t outer_;
};

// The cursor as the window and its line editor both move it.
struct Screen {
    int column = 0;
};

class EditLineInput final : public ConsoleInput {
public:
    explicit EditLineInput(std::shared_ptr<Screen> screen) : screen_(std::move(screen)) {
        InUtf8 utf8;
        editor_ = el_init("shellplayer", stdin, stdout, stderr);
        history_ = history_init();
        if (!editor_) return;  // no line to edit: messages are still shown
        HistEvent event;
        history(history_, &event, H_SETSIZE, 200);
        el_set(editor_, EL_CLIENTDATA, this);
        el_set(editor_, EL_EDITOR, "emacs");
        el_set(editor_, EL_PROMPT, &EditLineInput::prompt);
        el_set(editor_, EL_HIST, history, history_);
        el_set(editor_, EL_GETCFN, &EditLineInput::nextKey);
        columns_ = terminalColumns();
        // One key a call from here on: the editor takes the terminal's keys one by one.
        el_set(editor_, EL_UNBUFFERED, 1);
    }

    ~EditLineInput() override {
        InUtf8 utf8;
        if (editor_) {
            el_set(editor_, EL_UNBUFFERED, 0);
            el_end(editor_);
        }
        history_end(history_);
    }

    void update() override {
        if (!editor_ || !terminal::inForeground()) return;
        InUtf8 utf8;
        if (int columns = terminalColumns(); columns != columns_) {
            columns_ = columns;
            el_resize(editor_);
        }
        waiting_ += readAvailable();
        std::size_t whole = terminal::completeKeys(waiting_);
        // The rest of a key sequence or character comes with a later read; but a lone Escape
        // (the key itself) waits one frame only.
        const bool escapeTail = whole < waiting_.size() && waiting_[whole] == '\x1b';
        if (escapeTail && heldEscape_) whole = waiting_.size();
        heldEscape_ = escapeTail && whole < waiting_.size();
        for (std::size_t i = 0; i < whole; ++i) {
            const char c = waiting_[i];
            if (c == '\t' || c == '`') {
                ++toggles_;
            } else {
                keys_.push_back(c);
            }
        }
        waiting_.erase(0, whole);
        for (std::size_t guard = keys_.size() + 1; !keys_.empty() && guard > 0; --guard) {
            int count = 0;
            const char* line = el_gets(editor_, &count);
            if (line && count > 0 && line[count - 1] == '\n') finish(std::string(line, count - 1));
        }
        keys_.clear();
        screen_->column = cursorColumn() % columns_;
    }

    std::string text() const override {
        if (!editor_) return {};
        InUtf8 utf8;
        const LineInfo* line = el_line(editor_);
        return std::string(line->buffer, line->lastchar);
    }

    void clearLine() override {
        InUtf8 utf8;
        const int cursor = cursorColumn();
        std::string out = "\r";
        if (int rowsUp = cursor / columns_; rowsUp > 0) out += "\x1b[" + std::to_string(rowsUp) + "A";
        out += "\x1b[J";
        emit(out);
        screen_->column = 0;
    }

    void redrawLine() override {
        if (!editor_) return;
        InUtf8 utf8;
        el_set(editor_, EL_REFRESH);
        std::fflush(stdout);
        screen_->column = cursorColumn() % columns_;
    }

private:
    static char* prompt(EditLine*) {
        static char none[] = "";
        return none;
    }

    // The editor's source of keys: those of this frame, and none past them.
    static int nextKey(EditLine* editor, wchar_t* key) {
        void* data = nullptr;
        el_get(editor, EL_CLIENTDATA, &data);
        auto* self = static_cast<EditLineInput*>(data);
        if (self->keys_.empty()) return 0;
        std::size_t length = 0;
        *key = static_cast<wchar_t>(nextCodepoint(self->keys_, length));
        self->keys_.erase(0, length);
        return 1;
    }

    void finish(const std::string& line) {
        HistEvent event;
        if (!line.empty()) history(history_, &event, H_ENTER, line.c_str());
        // Leaving and entering one-key mode starts an empty line.
        el_set(editor_, EL_UNBUFFERED, 0);
        el_set(editor_, EL_UNBUFFERED, 1);
        finishLine(line);
    }

    int cursorColumn() const {
        if (!editor_) return 0;
        const LineInfo* line = el_line(editor_);
        return terminal::displayWidth(std::string_view(line->buffer, line->cursor - line->buffer));
    }

    std::shared_ptr<Screen> screen_;
    EditLine* editor_ = nullptr;
    History* history_ = nullptr;
    std::string waiting_;  // read, not yet whole keys
    std::string keys_;     // whole keys for the editor
    bool heldEscape_ = false;
    int columns_ = 80;
};

class TerminalWindow final : public ConsoleWindow {
public:
    // The settings are kept from here on: the line editor changes them as soon as it is made.
    TerminalWindow() { hold(); }
    ~TerminalWindow() override {
        close();
        release();
    }

    bool isTerminal() const override { return true; }

    void open() override {
        if (open_) return;
        open_ = true;
        ++attachedWindows;
        hold();
        // A job stopped with Ctrl-Z would come back to a terminal its shell has reset under the
        // line editor: suspending waits until the console is closed.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGTSTP, &ignore, &suspend_);
        const char* term = std::getenv("TERM");
        titles_ = term && terminal::showsTitle(term);
        if (titles_) emit("\x1b[22;0t");  // keep the terminal's own title to give it back
    }

    void close() override {
        if (!open_) return;
        open_ = false;
        if (screen_->column != 0) emit("\r\n");
        if (titles_) emit("\x1b[23;0t");
        sigaction(SIGTSTP, &suspend_, nullptr);
        release();
        --attachedWindows;
    }

    bool isOpen() const override { return open_; }

    void setTitle(std::string_view title) override {
        if (open_ && titles_) emit("\x1b]0;" + std::string(title) + "\x07");
    }

    void setTextColor(ConsoleColor color) override { color_ = color; }

    void write(std::string_view text) override {
        if (!open_) return;
        // A message cannot steer the terminal; the colour ends before a closing line end, so
        // that no line starts coloured.
        std::string body = terminal::printable(text), end;
        if (body.ends_with('\n')) {
            body.pop_back();
            end = "\n";
        }
        emit(terminal::colorSequence(color_) + body + kResetColor + end);
        const std::size_t lineEnd = body.rfind('\n');
        if (!end.empty()) {
            screen_->column = 0;
        } else if (lineEnd == std::string::npos) {
            screen_->column = (screen_->column + terminal::displayWidth(body)) % terminalColumns();
        } else {
            screen_->column =
                terminal::displayWidth(std::string_view(body).substr(lineEnd + 1)) % terminalColumns();
        }
    }

    int cursorLeft() const override { return screen_->column; }

    std::unique_ptr<ConsoleInput> createInput() override { return std::make_unique<EditLineInput>(screen_); }

private:
    void hold() {
        if (!held_) terminal::hold();
        held_ = true;
    }
    void release() {
        if (held_) terminal::release();
        held_ = false;
    }

    std::shared_ptr<Screen> screen_ = std::make_shared<Screen>();
    bool held_ = false;
    struct sigaction suspend_ {};  // what Ctrl-Z did before the console opened
    ConsoleColor color_ = ConsoleColor::Gray;
    bool open_ = false;
    bool titles_ = false;
};

}  // namespace

std::unique_ptr<ConsoleWindow> ConsoleWindow::create() {
    if (terminal::available() && !ConsoleRecording::recordsAlways())
        return std::make_unique<TerminalWindow>();
    return ConsoleRecording::createWindow();
}

bool ConsoleWindow::toggleTypedWhileDetached() {
    if (!terminal::available() || ConsoleRecording::recordsAlways())
        return ConsoleRecording::takeDetachedToggle();
    if (attachedWindows > 0) return false;
    // The terminal is in its own line mode now: whole lines arrive, and are used up here.
    return readAvailable().find_first_of("\t`") != std::string::npos;
}

}  // namespace engine
