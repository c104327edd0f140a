#pragma once

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Console.h"

namespace engine {
class Engine;
}

// Shows the engine log in the desktop console, coloured by severity, with an input line;
// Tab or back-quote closes and opens it. WinConsole runs it.
class ConsoleSwitch {
public:
    explicit ConsoleSwitch(engine::Engine& engine);
    ~ConsoleSwitch();
    ConsoleSwitch(const ConsoleSwitch&) = delete;
    ConsoleSwitch& operator=(const ConsoleSwitch&) = delete;

    std::unique_ptr<engine::ConsoleWindow> console;
    std::unique_ptr<engine::ConsoleInput> input;
    static bool ishowWindow;
    bool oldWindowState = false;

    // Opens the console; its first line is "Console Started".
    void Start();
    // Every frame: the toggle keys, the typed keys, and a close asked for by SetIshowWindow.
    void Update();
    void CloseConsoleWindow();
    // Acted on in the next Update; true does not open a closed console (only the keys do).
    static void SetIshowWindow(bool flag) { ishowWindow = flag; }

    void HandleLog(const std::string& message, const std::string& stackTrace, engine::LogType type);

private:
    void initConsoleWindow();
    bool toggleKeyWentDown();

    engine::Engine* engine_;
    int logSubscription_ = 0;
    // While the console shows the log on the terminal, the log's own echo there would double it.
    bool quietedEcho_ = false;
};
