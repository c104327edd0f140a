#include "engine/net/WebTransfer.h"

#include <cmath>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/WorkerPool.h"

namespace engine {

namespace {
// Longer time-outs are as good as none, and would overflow the clock's arithmetic.
constexpr double kLongestTimeout = 1e9;
}  // namespace

std::string_view webResultName(WebResult result) {
    switch (result) {
        case WebResult::InProgress:
            return "InProgress";
        case WebResult::Success:
            return "Success";
        case WebResult::ConnectionError:
            return "ConnectionError";
        case WebResult::ProtocolError:
            return "ProtocolError";
        case WebResult::DataProcessingError:
            return "DataProcessingError";
    }
    return "Unknown";
}

bool WebTransfer::begin(double timeoutSeconds, MainThreadQueue& mainThread, WorkerPool* workers) {
    // Only the first begin writes: a second one may meet a transport that reads these already.
    Phase expected = Phase::Created;
    if (!phase_.compare_exchange_strong(expected, Phase::Running, std::memory_order_acq_rel)) return false;
    if (std::isfinite(timeoutSeconds) && timeoutSeconds > 0 && timeoutSeconds < kLongestTimeout) {
        deadline_ = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(timeoutSeconds));
    }
    mainThread_ = &mainThread;
    workers_ = workers;
    return true;
}

bool WebTransfer::deadlinePassed() const {
    return deadline_ && std::chrono::steady_clock::now() >= *deadline_;
}

bool WebTransfer::claim() {
    Phase phase = phase_.load(std::memory_order_acquire);
    do {
        if (phase == Phase::Finished) return false;
    } while (!phase_.compare_exchange_weak(phase, Phase::Finished, std::memory_order_acq_rel));
    return true;
}

void WebTransfer::checkDeadline() {
    if (phase_.load(std::memory_order_acquire) != Phase::Running || !deadlinePassed()) return;
    if (!claim()) return;
    publish({WebResult::ConnectionError, "Request timeout", {}, 0, {}});
    if (stopNotice_) stopNotice_();
}

bool WebTransfer::keepGoing() {
    if (phase_.load(std::memory_order_acquire) == Phase::Running && deadlinePassed()) {
        finish(WebResult::ConnectionError, "Request timeout");
    }
    return !stopped();
}

bool WebTransfer::stopped() const {
    return abortRequested_.load(std::memory_order_acquire) ||
           phase_.load(std::memory_order_acquire) != Phase::Running;
}

bool WebTransfer::finish(WebResult result, std::string error, std::vector<uint8_t> data, long responseCode) {
    if (!claim()) return false;
    Outcome outcome{result, std::move(error), std::move(data), responseCode, {}};
    if (!mainThread_) {  // never begun, so no transport runs it: this is the main thread
        publish(std::move(outcome));
        return true;
    }
    if (result != WebResult::Success || !decoder_ || !workers_) {
        handOver(std::move(outcome));
        return true;
    }
    // Decoding may take long (a big texture): not on the transport's thread.
    workers_->post([self = shared_from_this(), outcome = std::move(outcome)]() mutable {
        try {
            outcome.content = self->decoder_(outcome.data, self->url_);
        } catch (const std::exception& e) {
            outcome.result = WebResult::DataProcessingError;
            outcome.error = e.what();
        } catch (...) {
            outcome.result = WebResult::DataProcessingError;
            outcome.error = "the body could not be decoded";
        }
        self->handOver(std::move(outcome));
    });
    return true;
}

void WebTransfer::handOver(Outcome outcome) {
    // The task owns a share of the transfer: the request may be gone by the time it runs. If the
    // queue has closed, the engine is going away and nobody is left to read the outcome.
    mainThread_->post([self = shared_from_this(), outcome = std::move(outcome)]() mutable {
        self->publish(std::move(outcome));
    });
}

void WebTransfer::abort() {
    abortRequested_.store(true, std::memory_order_release);
    if (claim()) publish({WebResult::ConnectionError, "Request aborted", {}, 0, {}});
    if (stopNotice_) stopNotice_();
}

void WebTransfer::publish(Outcome outcome) {
    outcome_ = std::move(outcome);
    done_ = true;
}

}  // namespace engine
