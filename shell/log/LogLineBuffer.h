#pragma once

#include <string>

namespace LuaFramework {

// Borrows this thread's buffer for building one log line. The buffer keeps its capacity from
// line to line, so a line costs no allocation once the thread has written one of its size.
// Lines nest on one thread (a console write comes back into the log through the engine hook
// while the outer line is still in use), so each nesting depth has a buffer of its own.
class LogLineBuffer {
public:
    LogLineBuffer();
    ~LogLineBuffer();
    LogLineBuffer(const LogLineBuffer&) = delete;
    LogLineBuffer& operator=(const LogLineBuffer&) = delete;

    // Empty at first.
    std::string& text() { return *text_; }

private:
    std::string* text_;
    std::string deeper_;  // beyond the kept depths: a plain buffer for this line only
};

}  // namespace LuaFramework
