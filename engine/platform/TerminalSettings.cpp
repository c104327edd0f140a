/*
 * A shared count of nested holds decides when standard input's settings are read and written back,
 * so each hold needs its own release.
 */
#include "engine/platform/TerminalSettings.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace engine::terminal {

namespace {
int holds = 0;
termios saved{};
bool atExitSet = false;

void restore() {
    if (holds > 0) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
}
}  // namespace

bool inForeground() {
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

bool available() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && inForeground();
}

void hold() {
    if (holds++ > 0) return;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        holds = 0;
        return;
    }
    if (!atExitSet) {
        atExitSet = true;
        std::atexit([] {
            restore();
            holds = 0;
        });
    }
}

void release() {
    if (holds == 0) return;
    // Runs before the count drops, since restore does nothing once it is 0.
    if (holds == 1) restore();
    --holds;
}

}  // namespace engine::terminal
