#include "shell/res/DownloadTransfer.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

// Transfers may start on several threads at once; call_once lets one of them initialise curl while
// the others wait until it is done.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Easy {
    Easy() : handle(curl_easy_init()) {
        if (!handle) throw DownloadError("the HTTP client cannot be created");
    }
    ~Easy() { curl_easy_cleanup(handle); }
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;
    CURL* handle;
};

using Clock = std::chrono::steady_clock;

struct Transfer {
    Transfer(CURL* curl, const DownloadTransfer::Handler& handler, std::chrono::milliseconds stallLimit)
        : curl(curl), handler(handler), stallLimit(stallLimit) {}

    CURL* curl;
    const DownloadTransfer::Handler& handler;
    std::chrono::milliseconds stallLimit;
    bool responded = false;
    bool stopped = false;
    bool stalled = false;
    bool blockHasLocation = false;  // in the header block being received
    std::exception_ptr failure;     // a handler's throw, carried across curl's C frames
    curl_off_t received = 0;
    // Set at construction, so the time spent connecting and waiting for the response counts
    // towards the stall limit too.
    Clock::time_point lastByte = Clock::now();

    void respond() {
        responded = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        handler.response(length < 0 ? -1 : static_cast<int64_t>(length));
    }
};

size_t onWrite(char* data, size_t, size_t n, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    try {
        // Asked before the bytes are passed on, so that no chunk is delivered once a stop has been
        // seen.
        if (t.handler.stopRequested()) {
            t.stopped = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (!t.responded) t.respond();
        t.handler.chunk(reinterpret_cast<const uint8_t*>(data), n);
        return n;
    } catch (...) {
        t.failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
}

bool startsWithNoCase(const char* data, size_t n, std::string_view prefix) {
    if (n < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(data[i])) != prefix[i]) return false;
    }
    return true;
}

// The end of a header block: the response has arrived once it is the final one, before any
// byte of its body. Interim (1xx), followed redirects and error statuses are not it. The
// client only knows a redirect is followed after this point, so the Location line tells.
size_t onHeader(char* data, size_t, size_t n, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    if (startsWithNoCase(data, n, "http/")) t.blockHasLocation = false;
    if (startsWithNoCase(data, n, "location:")) t.blockHasLocation = true;
    const bool blankLine = (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
    if (!blankLine || t.responded) return n;
    try {
        long status = 0;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
        const bool followed = status >= 300 && status < 400 && t.blockHasLocation;
        if (status >= 200 && status < 400 && !followed) t.respond();
        return n;
    } catch (...) {
        t.failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
}

int onProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.handler.stopRequested()) {
        t.stopped = true;
        return 1;
    }
    const Clock::time_point time = Clock::now();
    // Any change of the count restarts the clock, so a slow transfer is not a stall: with a limit
    // of 60000 ms, a single byte every 30 seconds keeps it going.
    if (now != t.received) {
        t.received = now;
        t.lastByte = time;
    } else if (time - t.lastByte >= t.stallLimit) {
        t.stalled = true;
        return 1;
    }
    return 0;
}

}  // namespace

bool DownloadTransfer::run(const std::string& url, const DownloadTimeouts& timeouts, const Handler& handler,
                           const DownloadOptions& options) {
    initCurlOnce();
    Easy easy;
    CURL* c = easy.handle;
    Transfer transfer(c, handler, std::chrono::milliseconds(timeouts.stallMilliseconds));
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    if (options.protocols) {
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, options.protocols);
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, options.protocols);
    }
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMilliseconds);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(options.receiveBuffer));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl_easy_perform(c);
    if (transfer.failure) std::rethrow_exception(transfer.failure);
    if (transfer.stopped) return false;
    if (transfer.stalled) {
        throw DownloadError("stalled: no byte arrived for " + std::to_string(timeouts.stallMilliseconds) +
                            " ms");
    }
    if (code != CURLE_OK) {
        std::string reason = message[0] ? message : curl_easy_strerror(code);
        // The client's own wording for its connect time-out, which the HTTP client reports in
        // two ways: as a time-out, or as a failed connect whose cause was the time-out.
        const bool connectTimedOut =
            !transfer.responded &&
            (code == CURLE_OPERATION_TIMEDOUT ||
             (code == CURLE_COULDNT_CONNECT &&
              reason.find(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)) != std::string::npos));
        if (connectTimedOut) {
            reason = "no connection within " + std::to_string(timeouts.connectMilliseconds) + " ms (" +
                     reason + ")";
        }
        throw DownloadError(reason);
    }
    if (!transfer.responded) transfer.respond();
    return true;
}
