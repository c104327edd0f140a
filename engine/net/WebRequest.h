#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/net/WebTransfer.h"

namespace engine {

// One load of a URL in the background. Made and used on the main thread, sent once, then polled
// each frame or awaited by a routine:
//
//     auto request = WebRequest::get(url);
//     request->send();
//     co_await request->wait();
//     if (request->result() == WebResult::Success) use(request->data());
//
// Schemes: "http://" and "https://" (on the engine's network thread), "file://" and
// "jar:file://…!/…" (entries of the application package). Any other URL finishes with a
// connection error in the next frame. A request made with a decoder (engine/assets/WebAssets.h:
// asset packages, textures) also hands over what the decoder made of the body: content<T>(). Drop or abort
// requests before their engine: the engine waits for its workers, and a request without a time-out may wait
// on a slow pipe.
class WebRequest {
public:
    static std::unique_ptr<WebRequest> get(std::string url, WebDecoder decoder = {});
    // Aborts the request if it still runs; its background work lets go of it on its own.
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return transfer_->url(); }
    // Seconds from send() after which an unfinished request fails with "Request timeout";
    // 0 (or less) means none. Takes effect at send().
    void setTimeout(double seconds) { timeout_ = seconds; }
    double timeout() const { return timeout_; }

    // Starts the request on the current engine's worker pool. Its outcome comes back through the
    // engine's main-thread queue, so the request reads as done from the frame after its bytes
    // arrived. Throws std::logic_error when the request was already sent or aborted.
    void send();
    // Finishes a running request at once with "Request aborted". A request whose transport has
    // finished keeps its outcome (already there, or arriving with the next frame).
    void abort();

    bool isDone() const;
    WebResult result() const;
    // Empty unless the request failed.
    const std::string& error() const;
    // The bytes received; empty until the request is done.
    const std::vector<uint8_t>& data() const;
    std::string text() const;
    // The HTTP status; 0 where there was none (local files, failures before an answer).
    long responseCode() const;
    // The decoder's content when it made a std::shared_ptr<T>; null otherwise (no decoder, not
    // done, failed, or another kind).
    template <class T>
    std::shared_ptr<T> content() const {
        const auto* made = std::any_cast<std::shared_ptr<T>>(&settled().content());
        return made ? *made : nullptr;
    }

    // For routines: resumes in the first frame in which the request is done. Await it only
    // after send(). It holds its own share of the request's state, so the request may go first.
    RoutineAwaiter wait() const;

private:
    WebRequest(std::string url, WebDecoder decoder);
    const WebTransfer& settled() const;

    std::shared_ptr<WebTransfer> transfer_;
    double timeout_ = 0;
};

}  // namespace engine
