#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// The time-outs of a file download. The client's own choice: no download may hang forever.
struct DownloadTimeouts {
    long connectMilliseconds = 15'000;  // to open the connection
    long stallMilliseconds = 60'000;    // without a single byte of the body
};

// How a transfer reads.
struct DownloadOptions {
    size_t receiveBuffer = size_t{256} << 10;  // the most one chunk holds; large reads cost less per byte
    const char* protocols = "http,https";      // for the URL and its redirects; null: all curl serves
};

// A failed transfer: no connection, an HTTP error status, a time-out, a failed read.
struct DownloadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One blocking HTTP(S) GET on libcurl's easy interface, run on the calling thread. Redirects are
// followed (at most 10); an HTTP error status fails the transfer before any of its body is
// delivered. `stopRequested` and the stall time-out are checked at every progress step curl
// makes, which comes at least about once a second even while a read is blocked, so a stop or a
// stall ends the transfer soon.
class DownloadTransfer {
public:
    struct Handler {
        // Once, when the final response's headers have arrived, before any of its body (for a
        // URL without headers: before its first chunk, or at the end of an empty body): the
        // declared content length, -1 when none was declared.
        std::function<void(int64_t declaredLength)> response;
        // Every chunk of the body, in order, of whatever size the transfer delivers.
        std::function<void(const uint8_t* data, size_t n)> chunk;
        std::function<bool()> stopRequested;
    };

    // True when the body has been delivered whole, false when it stopped on request. Throws
    // DownloadError when the transfer fails, and passes on whatever a handler throws.
    static bool run(const std::string& url, const DownloadTimeouts& timeouts, const Handler& handler,
                    const DownloadOptions& options = {});
};
