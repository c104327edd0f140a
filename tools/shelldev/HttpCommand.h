#pragma once

namespace shelldev {

// shelldev http [--root DIR] [--port N] [--port-file FILE] and fault options (see --help).
// Prints the port on the first line of stdout, then serves until killed.
int runHttp(int argc, char** argv);

// The text of `shelldev http --help`.
const char* httpUsage();

}  // namespace shelldev
