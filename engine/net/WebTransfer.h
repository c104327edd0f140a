#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class MainThreadQueue;
class WorkerPool;

enum class WebResult {
    InProgress,
    Success,
    ConnectionError,      // the source could not be reached or read: missing file, time-out, abort
    ProtocolError,        // the source answered with an error status
    DataProcessingError,  // bytes arrived but could not be used: a damaged archive entry
};

std::string_view webResultName(WebResult result);

// Turns the body of a successful transfer into the content its kind of request promises (an
// asset package, a texture), on a worker before the outcome is handed over. An exception makes
// the outcome a DataProcessingError with its message; the bytes stay.
using WebDecoder = std::function<std::any(const std::vector<uint8_t>& body, const std::string& url)>;

// The part of a web request that its transport runs, on whatever thread the transport chooses.
// It is finished exactly once: by the transport, by a time-out or by an abort, whichever comes
// first (one atomic step decides). The outcome then reaches the main thread through the engine's
// main-thread queue, in its next drain; an abort, and a time-out the main thread sees itself,
// take effect there at once. The main thread's view is plain data that only it touches.
class WebTransfer : public std::enable_shared_from_this<WebTransfer> {
public:
    explicit WebTransfer(std::string url, WebDecoder decoder = {})
        : url_(std::move(url)), decoder_(std::move(decoder)) {}
    WebTransfer(const WebTransfer&) = delete;
    WebTransfer& operator=(const WebTransfer&) = delete;

    const std::string& url() const { return url_; }

    // Main thread, once: the transfer runs from now on and hands its outcome over through
    // `mainThread`; `timeoutSeconds` <= 0 means no time-out. A decoder runs on `workers`. False
    // when it was aborted before.
    bool begin(double timeoutSeconds, MainThreadQueue& mainThread, WorkerPool* workers = nullptr);

    // Main thread: finishes the transfer as timed out, at once, once its deadline has passed.
    void checkDeadline();
    // For transports, between steps of their work: checks the deadline and answers whether the
    // transport should go on.
    bool keepGoing();
    // True once the transfer was aborted or finished; a transport stops then. Any thread.
    bool stopped() const;

    // For transports, from any thread after begin(): the first finish wins and returns true;
    // later calls change nothing. The outcome is visible from the next drain of the queue.
    bool finish(WebResult result, std::string error, std::vector<uint8_t> data = {}, long responseCode = 0);
    bool succeed(std::vector<uint8_t> data, long responseCode = 0) {
        return finish(WebResult::Success, {}, std::move(data), responseCode);
    }
    // Main thread: finishes a transfer nothing has finished yet with "Request aborted", at once.
    void abort();
    // Main thread, before the transport starts: `notice` runs on the main thread when an abort
    // or a time-out seen there stops the transfer, so that a transport waiting for bytes looks
    // at once instead of at its next check.
    void setStopNotice(std::function<void()> notice) { stopNotice_ = std::move(notice); }

    // The main thread's view: InProgress and empty values until the outcome has arrived.
    bool done() const { return done_; }
    WebResult result() const { return outcome_.result; }
    const std::string& error() const { return outcome_.error; }
    const std::vector<uint8_t>& data() const { return outcome_.data; }
    long responseCode() const { return outcome_.responseCode; }
    // What the decoder made of a successful body; empty without a decoder or after a failure.
    const std::any& content() const { return outcome_.content; }

private:
    enum class Phase { Created, Running, Finished };
    struct Outcome {
        WebResult result = WebResult::InProgress;
        std::string error;
        std::vector<uint8_t> data;
        long responseCode = 0;
        std::any content;
    };

    // Wins the transfer for its caller: true exactly once.
    bool claim();
    void publish(Outcome outcome);
    bool deadlinePassed() const;
    void handOver(Outcome outcome);

    const std::string url_;
    const WebDecoder decoder_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;  // set before the transport starts
    MainThreadQueue* mainThread_ = nullptr;                          // likewise
    WorkerPool* workers_ = nullptr;                                  // likewise
    std::function<void()> stopNotice_;                               // main thread only
    std::atomic<bool> abortRequested_{false};
    std::atomic<Phase> phase_{Phase::Created};
    // Main thread only.
    bool done_ = false;
    Outcome outcome_;
};

}  // namespace engine
