#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace engine::test {

// A private X server for one test process, so that window tests need no desktop and never
// show anything on the developer's screen. $DISPLAY names it while the server runs, and SDL is told to use X11.
class XvfbServer {
public:
    explicit XvfbServer(const std::string& screen = "2048x1536x24") {
        // A display number of this process's own rather than the first free one: a server of a
        // test that just ended may still be removing its socket file, and with a shared number
        // it would remove the new server's (which no client could then reach).
        const int base = 100 + static_cast<int>(getpid() % 30000);
        std::string number;
        for (int attempt = 0; attempt < 4 && number.empty(); ++attempt) {
            number = start(base + attempt * 7500, screen);
        }
        if (number.empty()) throw std::runtime_error("Xvfb did not report a display");
        display_ = ":" + number;
        set("DISPLAY", display_.c_str());
        set("WAYLAND_DISPLAY", nullptr);
        set("SDL_VIDEODRIVER", "x11");
        // Nor has this desktop a session bus: SDL would look for one (and libdbus start one
        // through the X server), which tests of windows have no use for.
        set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }

private:
    // Starts a server on display `n`; its number once it accepts connections, or empty when it
    // could not start there (the number is taken).
    std::string start(int n, const std::string& screen) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        const std::string fd = std::to_string(fds[1]);
        const std::string display = ":" + std::to_string(n);
        const char* argv[] = {"Xvfb",         display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                              screen.c_str(), "-nolisten",     "tcp",        "-ac",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Its chatter about fonts and extensions is not the test's.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            throw std::runtime_error("cannot start Xvfb (is the xvfb package installed?)");
        }
        // The display number arrives once the server accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        return number;
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        // The environment as it was, last change undone first.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            it->second ? setenv(it->first.c_str(), it->second->c_str(), 1) : unsetenv(it->first.c_str());
        }
        saved_.clear();
    }
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name, value, 1) : unsetenv(name);
    }

    pid_t pid_ = -1;
    std::string display_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace engine::test
