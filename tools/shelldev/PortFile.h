#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace shelldev {

// Writes the port and a newline to `path`: whole into a temporary file, then renamed, so that a
// reader never sees half of it. Throws std::runtime_error when it cannot.
void writePortFile(const std::string& path, uint16_t port);

// Tells where a server listens (its port on stdout, and in `portFile` unless that is empty),
// then serves until it is stopped. Returns the command's exit code.
template <class Server>
int announceAndServe(Server& server, const std::string& portFile) {
    std::printf("%u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    if (!portFile.empty()) writePortFile(portFile, server.port());
    server.serve();
    return 0;
}

}  // namespace shelldev
