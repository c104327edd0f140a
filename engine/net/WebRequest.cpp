/*
 * Gives the main thread a handle on a transfer it shares with the transport doing the work. send()
 * begins the transfer, then picks a transport by URL scheme; the outcome returns through the
 * main-thread queue and is read through settled().
 */
#include "engine/net/WebRequest.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/net/LocalUrl.h"
#include "engine/net/WebTransport.h"

namespace engine {

std::unique_ptr<WebRequest> WebRequest::get(std::string url, WebDecoder decoder) {
    return std::unique_ptr<WebRequest>(new WebRequest(std::move(url), std::move(decoder)));
}

WebRequest::WebRequest(std::string url, WebDecoder decoder)
    : transfer_(std::make_shared<WebTransfer>(std::move(url), std::move(decoder))) {}

WebRequest::~WebRequest() {
    // A routine may still hold the transfer; the abort lets its wait end.
    transfer_->abort();
}

void WebRequest::send() {
    Engine& engine = Engine::current();
    // Only a newly created transfer can begin, so a second send(), or one after abort(), throws
    // before a transport is started.
    if (!transfer_->begin(timeout_, engine.mainThread(), &engine.workers())) {
        throw std::logic_error("web request already sent or aborted: " + url());
    }
    WebTransport* transport = WebTransport::forUrl(url());
    if (!transport) {
        std::string scheme = urlScheme(url());
        // The transfer has begun, so this failure is queued like any other: isDone() is still
        // false when send() returns.
        transfer_->finish(WebResult::ConnectionError,
                          scheme.empty() ? "URL has no scheme: \"" + url() + "\""
                                         : "unsupported URL scheme \"" + scheme + "\" in \"" + url() + "\"");
        return;
    }
    transport->start(transfer_, engine);
}

void WebRequest::abort() {
    transfer_->abort();
}

// Every read checks the deadline first, so a time-out holds even while the worker pool is busy
// or the outcome is still on its way to the main thread.
const WebTransfer& WebRequest::settled() const {
    transfer_->checkDeadline();
    return *transfer_;
}

bool WebRequest::isDone() const {
    return settled().done();
}

WebResult WebRequest::result() const {
    return settled().result();
}

const std::string& WebRequest::error() const {
    return settled().error();
}

const std::vector<uint8_t>& WebRequest::data() const {
    return settled().data();
}

std::string WebRequest::text() const {
    const auto& bytes = data();
    return std::string(bytes.begin(), bytes.end());
}

long WebRequest::responseCode() const {
    return settled().responseCode();
}

RoutineAwaiter WebRequest::wait() const {
    // Repeats the deadline check of settled() on the captured share, since the request itself may
    // be gone when the routine polls.
    return until([transfer = transfer_] {
        transfer->checkDeadline();
        return transfer->done();
    });
}

}  // namespace engine
