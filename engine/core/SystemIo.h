#pragma once

#include <cstddef>
#include <string>

namespace engine {

// The system's own words for an errno value ("No space left on device").
std::string systemMessage(int code);

// Writes all of `size` bytes to `fd`, going on after short writes and interrupted calls.
// Returns 0, or the errno of the write that failed.
int writeAll(int fd, const void* data, size_t size);

}  // namespace engine
