#include "player/Signals.h"

#include <pthread.h>

#include <csignal>
#include <ctime>
#include <initializer_list>

namespace player {

namespace {
bool stopFlag = false;
int pauseRequest = -1;

sigset_t playerSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) sigaddset(&set, sig);
    return set;
}

}  // namespace

void collectSignals() {
    const sigset_t set = playerSignals();
    const timespec now{0, 0};
    for (int sig; (sig = sigtimedwait(&set, nullptr, &now)) > 0;) {
        switch (sig) {
            case SIGINT:
            case SIGTERM:
                stopFlag = true;
                break;
            case SIGUSR1:
                pauseRequest = 1;
                break;
            case SIGUSR2:
                pauseRequest = 0;
                break;
            default:
                break;
        }
    }
}

void installSignalHandlers() {
    // Blocked here, before any other thread exists, so that every thread made later (the
    // renderer's among them, which no sanitizer or handler of ours runs on) inherits the mask
    // and the signals stay pending for the main thread to take between frames.
    const sigset_t set = playerSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool stopRequested() {
    return stopFlag;
}

int takePauseRequest() {
    const int request = pauseRequest;
    pauseRequest = -1;
    return request;
}

}  // namespace player
