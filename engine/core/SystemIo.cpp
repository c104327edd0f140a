/*
 * Turns errno codes into text and pushes whole buffers to a file descriptor, passing failures back
 * as errno values.
 */
#include "engine/core/SystemIo.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace engine {

std::string systemMessage(int code) {
    return std::generic_category().message(code);
}

int writeAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            // A signal came before any byte was written, so the same range is tried again.
            if (errno == EINTR) continue;
            return errno;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

}  // namespace engine
