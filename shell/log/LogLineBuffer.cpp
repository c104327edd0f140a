#include "shell/log/LogLineBuffer.h"

#include <array>
#include <cstddef>

namespace LuaFramework {

namespace {

// A line and the one copy the engine hook makes of it, with room to spare.
constexpr int kKeptDepths = 4;
// A thread that once wrote a huge line (a long stack trace) gives the memory back.
constexpr size_t kKeptCapacity = 64 * 1024;

struct ThreadBuffers {
    std::array<std::string, kKeptDepths> buffers;
    int depth = 0;
};

thread_local ThreadBuffers threadBuffers;

}  // namespace

LogLineBuffer::LogLineBuffer() {
    ThreadBuffers& own = threadBuffers;
    text_ = own.depth < kKeptDepths ? &own.buffers[static_cast<size_t>(own.depth)] : &deeper_;
    text_->clear();
    ++own.depth;
}

LogLineBuffer::~LogLineBuffer() {
    --threadBuffers.depth;
    if (text_->capacity() > kKeptCapacity) std::string().swap(*text_);
}

}  // namespace LuaFramework
