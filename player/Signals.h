#pragma once

namespace player {

// SIGINT and SIGTERM ask for a stop; SIGUSR1 pauses and SIGUSR2 resumes. The
// handlers only set flags; the frame loop acts on them on the main thread.
void installSignalHandlers();
bool stopRequested();
// -1: nothing asked since the last call; 1: pause; 0: resume.
int takePauseRequest();

}  // namespace player
