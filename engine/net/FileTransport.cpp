/*
 * Loads a local file or pipe into memory and reports the outcome on the transfer. run() turns the
 * URL into a path, opens it without blocking, rejects what is neither file nor pipe, then reads
 * until the end. Between reads it asks the transfer whether to go on; if not, it leaves without
 * reporting a result itself.
 */
#include "engine/net/FileTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/core/SystemIo.h"
#include "engine/net/LocalUrl.h"

namespace engine {

namespace {
constexpr size_t kChunk = size_t{64} << 10;
constexpr size_t kReserveLimit = size_t{16} << 20;
// How long a wait for a slow pipe may last before abort and time-out are checked again.
constexpr int kPollMilliseconds = 20;

// Closes the file on each of run()'s many returns.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};
}  // namespace

void FileTransport::run(WebTransfer& transfer) const {
    std::string path;
    try {
        path = filePathOfUrl(transfer.url());
    } catch (const UrlError& e) {
        transfer.finish(WebResult::ConnectionError, e.what());
        return;
    }
    // Non-blocking, so that opening a pipe without a writer does not hold the worker.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        transfer.finish(WebResult::ConnectionError, "cannot open " + path + ": " + systemMessage(errno));
        return;
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the checks apply to the very file that is
    // read.
    if (::fstat(fd.get(), &info) != 0) {
        transfer.finish(WebResult::ConnectionError, "cannot read " + path + ": " + systemMessage(errno));
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        transfer.finish(WebResult::ConnectionError, "cannot read " + path + ": it is a folder");
        return;
    }
    // Devices could deliver bytes without end.
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        transfer.finish(WebResult::ConnectionError, "cannot read " + path + ": not a file");
        return;
    }

    std::vector<uint8_t> data;
    // Just a head start: a 100 MiB file reserves 16 MiB and the vector grows from there. A pipe
    // has no size to go by.
    if (S_ISREG(info.st_mode)) data.reserve(std::min(static_cast<size_t>(info.st_size) + 1, kReserveLimit));
    while (transfer.keepGoing()) {
        size_t filled = data.size();
        data.resize(filled + kChunk);
        ssize_t n = ::read(fd.get(), data.data() + filled, kChunk);
        // Saved at once, since later calls may change errno.
        int code = errno;
        // Cuts the buffer back to what arrived: 100 bytes held and 10 read leave 110. An error
        // gives -1, which counts as 0 and keeps the earlier data.
        data.resize(filled + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n > 0) continue;
        if (n == 0) {
            transfer.succeed(std::move(data));
            return;
        }
        if (code == EINTR) continue;
        // The pipe has a writer but no data yet. The poll result is not needed, as the loop simply
        // tries the read again.
        if (code == EAGAIN || code == EWOULDBLOCK) {
            pollfd wanted{fd.get(), POLLIN, 0};
            ::poll(&wanted, 1, kPollMilliseconds);
            continue;
        }
        transfer.finish(WebResult::ConnectionError, "cannot read " + path + ": " + systemMessage(code));
        return;
    }
}

}  // namespace engine
