#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::test {

// A private X server for one test process, so that window tests need no desktop and never
// show anything on the developer's screen. $DISPLAY names it while the server runs, and SDL is
// told to use X11. Throws std::runtime_error saying why when no server comes to accept clients.
class XvfbServer {
public:
    explicit XvfbServer(const std::string& screen = "2048x1536x24");
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }

private:
    bool start(int n, const std::string& screen);
    void stop();
    void set(const char* name, const char* value);

    pid_t pid_ = -1;
    std::string display_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace engine::test
