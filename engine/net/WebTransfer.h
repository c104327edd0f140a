#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class WebResult {
    InProgress,
    Success,
    ConnectionError,      // the source could not be reached or read: missing file, time-out, abort
    ProtocolError,        // the source answered with an error status
    DataProcessingError,  // bytes arrived but could not be used: a damaged archive entry
};

std::string_view webResultName(WebResult result);

// The part of a web request that its transport runs, on whatever thread the transport chooses.
// It is finished exactly once: by the transport, by a time-out or by an abort, whichever comes
// first. The winner writes the result and then publishes Done (release); the main thread reads
// Done first (acquire) and only then the result, so the result needs no lock.
class WebTransfer {
public:
    explicit WebTransfer(std::string url) : url_(std::move(url)) {}
    WebTransfer(const WebTransfer&) = delete;
    WebTransfer& operator=(const WebTransfer&) = delete;

    const std::string& url() const { return url_; }

    // Main thread, once: the transfer runs from now on; `timeoutSeconds` <= 0 means no time-out.
    // False when it was aborted before it began.
    bool begin(double timeoutSeconds);

    // Finishes the transfer as timed out once its deadline has passed. Any thread.
    void checkDeadline();
    // For transports, between steps of their work: checks the deadline and answers whether the
    // transport should go on.
    bool keepGoing();
    // True once the transfer was aborted or finished; a transport stops then.
    bool stopped() const;

    // The first call wins and returns true; later calls change nothing. Any thread.
    bool finish(WebResult result, std::string error, std::vector<uint8_t> data = {}, long responseCode = 0);
    bool succeed(std::vector<uint8_t> data, long responseCode = 0) {
        return finish(WebResult::Success, {}, std::move(data), responseCode);
    }
    void abort();

    // The main thread's view: InProgress and empty values until done() is true.
    bool done() const { return phase_.load(std::memory_order_acquire) == Phase::Done; }
    WebResult result() const { return done() ? result_ : WebResult::InProgress; }
    const std::string& error() const;
    const std::vector<uint8_t>& data() const;
    long responseCode() const { return done() ? responseCode_ : 0; }

private:
    enum class Phase { Created, Running, Finishing, Done };

    const std::string url_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;  // set before the transport starts
    std::atomic<bool> abortRequested_{false};
    std::atomic<Phase> phase_{Phase::Created};
    // Written only by the winner of finish(), before it publishes Done.
    WebResult result_ = WebResult::InProgress;
    std::string error_;
    std::vector<uint8_t> data_;
    long responseCode_ = 0;
};

}  // namespace engine
