/*
 * Mirrors the engine log into a terminal console and lets keys close and reopen it. Start opens
 * the console and subscribes HandleLog to the log; Update then polls the toggle keys, feeds the
 * line editor and carries out a close requested through the shared ishowWindow flag.
 * oldWindowState holds that flag's value from the previous frame. Console, input and subscription
 * are created together and released together.
 */
#include "shell/log/ConsoleSwitch.h"

#include <unistd.h>

#include "engine/core/Engine.h"

bool ConsoleSwitch::ishowWindow = false;

ConsoleSwitch::ConsoleSwitch(engine::Engine& engine) : engine_(&engine) {}

ConsoleSwitch::~ConsoleSwitch() {
    CloseConsoleWindow();
}

void ConsoleSwitch::Start() {
    ishowWindow = true;
    oldWindowState = true;  // as a frame that ended with the console shown
    initConsoleWindow();
    engine_->log().log("Console Started");
}

void ConsoleSwitch::initConsoleWindow() {
    CloseConsoleWindow();  // a facility of its own each time
    console = engine::ConsoleWindow::create();
    input = console->createInput();
    console->open();
    console->setTitle("Test command");
    input->setLineHandler([](const std::string&) {});  // a typed line runs nothing
    engine::Log& log = engine_->log();
    // The echo is silenced only if it was on and both outputs are terminals; quietedEcho_
    // remembers this so that closing restores no echo that was off before.
    if (console->isTerminal() && isatty(STDERR_FILENO) && log.echoesStderr()) {
        log.setEchoStderr(false);
        quietedEcho_ = true;
    }
    logSubscription_ = log.subscribe([this](const std::string& message, const std::string& stackTrace,
                                            engine::LogType type) { HandleLog(message, stackTrace, type); });
}

void ConsoleSwitch::CloseConsoleWindow() {
    if (!console) return;
    engine::Log& log = engine_->log();
    // The subscription captures this object, so it must end before the console or the object goes.
    log.unsubscribe(logSubscription_);
    logSubscription_ = 0;
    if (quietedEcho_) log.setEchoStderr(true);
    quietedEcho_ = false;
    input.reset();  // the line editor leaves the terminal before the console gives it back
    console->close();
    console.reset();
}

void ConsoleSwitch::HandleLog(const std::string& message, const std::string&, engine::LogType type) {
    if (!console || !input) return;
    using engine::ConsoleColor;
    console->setTextColor(type == engine::LogType::Warning ? ConsoleColor::Yellow
                          : type == engine::LogType::Error ? ConsoleColor::Red
                                                           : ConsoleColor::White);
    // A half-typed command is wiped before the message and redrawn below it.
    if (console->cursorLeft() != 0) input->clearLine();
    console->write(message + "\n");
    input->redrawLine();
}

bool ConsoleSwitch::toggleKeyWentDown() {
    const engine::Input& keys = engine_->input();
    bool down = keys.getKeyDown(engine::KeyCode::Tab) || keys.getKeyDown(engine::KeyCode::BackQuote);
    // The terminal's own keys: through the line editor while it is there, else as whole lines.
    if (input) {
        // The call stands left of || so that pending toggle keys are taken even when down is
        // already true. Several presses within one frame count as one toggle.
        down = input->takeToggleKeys() > 0 || down;
    } else {
        down = engine::ConsoleWindow::toggleTypedWhileDetached() || down;
    }
    return down;
}

void ConsoleSwitch::Update() {
    if (toggleKeyWentDown()) {
        ishowWindow = !ishowWindow;
        if (!ishowWindow) {
            CloseConsoleWindow();
        } else {
            initConsoleWindow();
        }
        // Both flags now agree, so the close check at the end of Update does not act on a change
        // already handled.
        oldWindowState = ishowWindow;
    }
    if (ishowWindow) {
        if (!input) {
            oldWindowState = true;
            return;
        }
        input->update();
    }
    // Reached with a difference after SetIshowWindow(false): the flag is false while
    // oldWindowState is still true.
    if (!ishowWindow && ishowWindow != oldWindowState) CloseConsoleWindow();
    oldWindowState = ishowWindow;
}
