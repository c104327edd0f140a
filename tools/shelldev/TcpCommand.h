#pragma once

namespace shelldev {

// shelldev tcp [--port N] [--echo | --script FILE] [--split bytes|frames|random]
//              [--close-after N] [--negative-length] [--burst N --size B] [--seed S]
//              [--random-bodies N [--max-size B]]
//              [--clients N] [--port-file FILE]
// Prints the port on the first line of stdout, then serves until killed.
int runTcp(int argc, char** argv);

}  // namespace shelldev
