// shelldev: development servers for demos and tests, one subcommand each.
#include <cstdio>
#include <cstring>

#include "tools/shelldev/HttpCommand.h"
#include "tools/shelldev/TcpCommand.h"

namespace {

// Goes to stderr, keeping stdout for a server's port line, and returns 2, the code runTcp also
// uses for errors.
int usage() {
    std::fprintf(stderr,
                 "usage: shelldev tcp [--port N] [--echo | --script FILE] [--split bytes|frames|random]\n"
                 "                    [--close-after N] [--negative-length] [--burst N --size B]\n"
                 "                    [--random-bodies N [--max-size B]] [--seed S]\n"
                 "                    [--clients N] [--port-file FILE]\n"
                 "       shelldev http [--root DIR] [--port N] [--port-file FILE] [fault options]\n"
                 "                     (shelldev http --help lists them)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    // Drops the program name and the subcommand: "shelldev tcp --port 0" has argc 4, so runTcp
    // gets two arguments, with "--port" at index 0.
    if (std::strcmp(argv[1], "tcp") == 0) return shelldev::runTcp(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "http") == 0) return shelldev::runHttp(argc - 2, argv + 2);
    return usage();
}
