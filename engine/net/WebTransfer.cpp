#include "engine/net/WebTransfer.h"

#include <cmath>

namespace engine {

namespace {
// Longer time-outs are as good as none, and would overflow the clock's arithmetic.
constexpr double kLongestTimeout = 1e9;

const std::string emptyText;
const std::vector<uint8_t> emptyData;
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

bool WebTransfer::begin(double timeoutSeconds) {
    if (std::isfinite(timeoutSeconds) && timeoutSeconds > 0 && timeoutSeconds < kLongestTimeout) {
        deadline_ = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(timeoutSeconds));
    }
    Phase expected = Phase::Created;
    return phase_.compare_exchange_strong(expected, Phase::Running, std::memory_order_acq_rel);
}

void WebTransfer::checkDeadline() {
    if (phase_.load(std::memory_order_acquire) != Phase::Running) return;
    if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
        finish(WebResult::ConnectionError, "Request timeout");
    }
}

bool WebTransfer::keepGoing() {
    checkDeadline();
    return !stopped();
}

bool WebTransfer::stopped() const {
    return abortRequested_.load(std::memory_order_acquire) ||
           phase_.load(std::memory_order_acquire) != Phase::Running;
}

bool WebTransfer::finish(WebResult result, std::string error, std::vector<uint8_t> data, long responseCode) {
    Phase phase = phase_.load(std::memory_order_acquire);
    do {
        if (phase == Phase::Finishing || phase == Phase::Done) return false;
    } while (!phase_.compare_exchange_weak(phase, Phase::Finishing, std::memory_order_acq_rel));
    result_ = result;
    error_ = std::move(error);
    data_ = std::move(data);
    responseCode_ = responseCode;
    phase_.store(Phase::Done, std::memory_order_release);
    return true;
}

void WebTransfer::abort() {
    abortRequested_.store(true, std::memory_order_release);
    finish(WebResult::ConnectionError, "Request aborted");
}

const std::string& WebTransfer::error() const {
    return done() ? error_ : emptyText;
}

const std::vector<uint8_t>& WebTransfer::data() const {
    return done() ? data_ : emptyData;
}

}  // namespace engine
