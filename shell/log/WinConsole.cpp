/*
 * Forwards the component's awake, update and destroy calls to the ConsoleSwitch it owns.
 */
#include "shell/log/WinConsole.h"

void WinConsole::awake() {
    _consoleSwitch = std::make_unique<ConsoleSwitch>(engine());
    _consoleSwitch->Start();
}

void WinConsole::update() {
    _consoleSwitch->Update();
}

void WinConsole::onDestroy() {
    _consoleSwitch->CloseConsoleWindow();
}
