#pragma once

namespace engine::terminal {

// The process's terminal: standard input and output are one, and the process is in its
// foreground (a background job that read or set it would be stopped).
bool available();
bool inForeground();

// The terminal's settings are kept from the first hold and put back at the last release,
// and at exit if a hold is still on then.
void hold();
void release();

}  // namespace engine::terminal
