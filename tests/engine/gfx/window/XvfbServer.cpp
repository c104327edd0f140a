#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace engine::test {

namespace {

using Clock = std::chrono::steady_clock;

// A loaded machine (sanitizer builds, parallel tests) can take many seconds to start a server.
constexpr std::chrono::seconds kStartupLimit{90};

int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// What the server wrote to its -displayfd up to the newline; empty when it closed the pipe
// first (it could not start on that number) or the deadline passed.
std::string readDisplayNumber(int fd, Clock::time_point deadline) {
    std::string number;
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int ready = poll(&p, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        char c = 0;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) return {};
        if (c == '\n') return number;
        number += c;
    }
}

enum class Wait { Accepted, Exited, TimedOut };

// Tries to open `display` as a client until that works, the server ends (it is then reaped)
// or the deadline passes.
Wait awaitClients(pid_t server, const std::string& display, Clock::time_point deadline) {
    for (;;) {
        if (Display* d = XOpenDisplay(display.c_str())) {
            XCloseDisplay(d);
            return Wait::Accepted;
        }
        if (waitpid(server, nullptr, WNOHANG) == server) return Wait::Exited;
        if (Clock::now() >= deadline) return Wait::TimedOut;
        usleep(50000);
    }
}

}  // namespace

XvfbServer::XvfbServer(const std::string& screen) {
    // A display number of this process's own rather than the first free one: a server of a
    // test that just ended may still be removing its socket file, and with a shared number
    // it would remove the new server's (which no client could then reach).
    const int base = 100 + static_cast<int>(getpid() % 30000);
    for (int attempt = 0; attempt < 4 && display_.empty(); ++attempt) start(base + attempt * 7500, screen);
    if (display_.empty()) throw std::runtime_error("Xvfb could not start on any of four display numbers");
    set("DISPLAY", display_.c_str());
    set("WAYLAND_DISPLAY", nullptr);
    set("SDL_VIDEODRIVER", "x11");
    // Nor has this desktop a session bus: SDL would look for one (and libdbus start one
    // through the X server), which tests of windows have no use for.
    set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

// Starts a server on display `n`. False when it could not start there (the number is taken);
// throws when it started but did not come to accept clients in time.
bool XvfbServer::start(int n, const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const std::string fd = std::to_string(fds[1]);
    const std::string display = ":" + std::to_string(n);
    // -noreset: by default the server resets whenever its last client leaves, and a client that
    // connects meanwhile can be turned away. The tests' short looks at a window (and the readiness
    // check below) are often the only client, just as the player under test connects.
    const char* argv[] = {"Xvfb", "-noreset",     display.c_str(), "-displayfd", fd.c_str(), "-screen",
                          "0",    screen.c_str(), "-nolisten",     "tcp",        "-ac",      nullptr};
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
        pid_ = -1;
        throw std::runtime_error("cannot start Xvfb (is the xvfb package installed?)");
    }
    const auto deadline = Clock::now() + kStartupLimit;
    const std::string number = readDisplayNumber(fds[0], deadline);
    close(fds[0]);
    const pid_t server = std::exchange(pid_, -1);
    const std::string limit = std::to_string(kStartupLimit.count()) + " s";
    if (number.empty() && Clock::now() < deadline) {
        // It closed the pipe without a number: another server has that display.
        waitpid(server, nullptr, 0);
        return false;
    }
    // The server says it is ready; a client getting through is what the tests rely on.
    const Wait wait = number.empty() ? Wait::TimedOut : awaitClients(server, ":" + number, deadline);
    if (wait == Wait::Accepted) {
        pid_ = server;
        display_ = ":" + number;
        return true;
    }
    if (wait == Wait::Exited)
        throw std::runtime_error("Xvfb on " + display + " ended before accepting clients");
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    throw std::runtime_error("Xvfb on " + display + " did not accept clients within " + limit);
}

void XvfbServer::stop() {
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

void XvfbServer::set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    value ? setenv(name, value, 1) : unsetenv(name);
}

}  // namespace engine::test
