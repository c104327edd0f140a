#include "tools/shelldev/TcpCommand.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "tools/shelldev/PortFile.h"
#include "tools/shelldev/TcpServer.h"

namespace shelldev {

namespace {

// std::stoi stops at the first character it cannot use and reports the place in `used`: "12x"
// gives 12 with used 2, text[2] is 'x', and control falls to the throw below. Text without digits
// or beyond the range of int makes stoi throw, and the empty catch leads to the same message.
// Negative numbers pass, so ranges are up to the caller.
int number(const char* text, const char* option) {
    try {
        size_t used = 0;
        int value = std::stoi(text, &used);
        if (text[used] == '\0') return value;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument(std::string(option) + " expects a number, got " + text);
}

}  // namespace

int runTcp(int argc, char** argv) {
    TcpServerOptions options;
    std::string portFile;
    try {
        for (int i = 0; i < argc; ++i) {
            std::string a = argv[i];
            auto value = [&]() -> const char* {
                if (i + 1 >= argc) throw std::invalid_argument(a + " expects a value");
                return argv[++i];
            };
            if (a == "--port") {
                int port = number(value(), "--port");
                if (port < 0 || port > 65535) throw std::invalid_argument("--port expects 0 to 65535");
                options.port = static_cast<uint16_t>(port);
            } else if (a == "--echo") {
                options.echo = true;
            } else if (a == "--script") {
                options.bodies = TcpServer::readBodies(value());
            } else if (a == "--split") {
                std::string s = value();
                if (s == "bytes")
                    options.split = Split::Bytes;
                else if (s == "frames")
                    options.split = Split::Frames;
                else if (s == "random")
                    options.split = Split::Random;
                else
                    throw std::invalid_argument("--split expects bytes, frames or random, got " + s);
            } else if (a == "--close-after") {
                options.closeAfter = number(value(), "--close-after");
            } else if (a == "--negative-length") {
                options.negativeLength = true;
            } else if (a == "--burst") {
                options.burstCount = number(value(), "--burst");
            } else if (a == "--size") {
                options.burstSize = number(value(), "--size");
                if (options.burstSize < 1 || options.burstSize > 32767) {
                    throw std::invalid_argument("--size expects 1 to 32767");
                }
            } else if (a == "--random-bodies") {
                options.randomBodies = number(value(), "--random-bodies");
            } else if (a == "--max-size") {
                options.randomMaxSize = number(value(), "--max-size");
                if (options.randomMaxSize < 1 || options.randomMaxSize > 32767) {
                    throw std::invalid_argument("--max-size expects 1 to 32767");
                }
            } else if (a == "--clients") {
                options.clients = number(value(), "--clients");
            } else if (a == "--port-file") {
                portFile = value();
            } else if (a == "--seed") {
                options.seed = static_cast<uint32_t>(number(value(), "--seed"));
            } else {
                throw std::invalid_argument("unknown option " + a);
            }
        }
        TcpServer server(options);
        return announceAndServe(server, portFile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shelldev tcp: %s\n", e.what());
        return 2;
    }
}

}  // namespace shelldev
