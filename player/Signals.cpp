/*
 * Carries requests from signal handlers to the frame loop through two atomics: the stop flag stays
 * set once raised, while a pause request is consumed when read.
 */
#include "player/Signals.h"

#include <atomic>
#include <csignal>

namespace player {

namespace {
std::atomic<bool> stopFlag{false};
// Holds one request, so the latest signal wins.
std::atomic<int> pauseRequest{-1};

extern "C" void onSignal(int sig) {
    switch (sig) {
        case SIGINT:
        case SIGTERM: stopFlag.store(true); break;
        case SIGUSR1: pauseRequest.store(1); break;
        case SIGUSR2: pauseRequest.store(0); break;
        default: break;
    }
}
}  // namespace

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) sigaction(sig, &action, nullptr);
}

bool stopRequested() { return stopFlag.load(); }

// Reads and clears in one step, so a signal arriving in between is not lost.
int takePauseRequest() { return pauseRequest.exchange(-1); }

}  // namespace player
