#pragma once

// Runs the real shellplayer binary and collects what it says.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace player::test {

struct PlayerResult {
    int exitCode;
    std::string output;  // stdout and stderr
};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string playerPath() {
    return std::string(SHELL_BINARY_DIR) + "/player/shellplayer";
}

// Headless unless asked otherwise, so that a test never opens a window on the developer's desktop.
inline PlayerResult runPlayer(std::vector<std::string> args, bool headless = true) {
    if (headless) args.push_back("--headless");
    std::string cmd = quote(playerPath());
    for (const auto& a : args) cmd += " " + quote(a);
    cmd += " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace player::test
