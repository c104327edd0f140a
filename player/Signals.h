#pragma once

namespace player {

// SIGINT and SIGTERM ask for a stop; SIGUSR1 pauses and SIGUSR2 resumes. The signals are
// blocked in every thread and taken by the frame loop on the main thread, between frames.
void installSignalHandlers();
// Takes what arrived since the last look, once between two frames; main thread.
void collectSignals();
bool stopRequested();
// -1: nothing asked since the last call; 1: pause; 0: resume.
int takePauseRequest();

}  // namespace player
