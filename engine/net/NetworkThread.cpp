#include "engine/net/NetworkThread.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/PerEngineThread.h"
#include "engine/net/WebTransfer.h"

namespace engine {

namespace {

// How often running transfers are checked for an abort or a time-out while no bytes move.
constexpr int kCheckMilliseconds = 10;
// How long the thread sleeps with nothing to do, unless a new transfer or the stop wakes it.
constexpr int kIdleMilliseconds = 1000;
constexpr long kMostRedirects = 10;
constexpr const char* kProtocols = "http,https";
// A declared length reserves the body up front, but never more than this on the server's word.
constexpr curl_off_t kReserveLimit = 64 << 20;

std::once_flag curlInitialised;

}  // namespace

// One transfer on the multi handle: its easy handle and what has arrived so far.
class NetworkThread::Transfer {
public:
    Transfer(std::shared_ptr<WebTransfer> transfer, CURLM* multi)
        : transfer_(std::move(transfer)), multi_(multi) {}
    ~Transfer() {
        if (!easy_) return;
        if (added_) curl_multi_remove_handle(multi_, easy_);
        curl_easy_cleanup(easy_);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Sets the request up and puts it on the multi handle; false (and the transfer finished)
    // when curl refuses it.
    bool add() {
        easy_ = curl_easy_init();
        if (!easy_) return fail("cannot start an HTTP transfer");
        CURLcode set = CURLE_OK;
        auto option = [&](CURLoption name, auto value) {
            if (set == CURLE_OK) set = curl_easy_setopt(easy_, name, value);
        };
        option(CURLOPT_URL, transfer_->url().c_str());
        option(CURLOPT_PRIVATE, static_cast<void*>(this));
        option(CURLOPT_ERRORBUFFER, error_);
        option(CURLOPT_NOSIGNAL, 1L);
        option(CURLOPT_PROTOCOLS_STR, kProtocols);
        option(CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
        option(CURLOPT_FOLLOWLOCATION, 1L);
        option(CURLOPT_MAXREDIRS, kMostRedirects);
        option(CURLOPT_ACCEPT_ENCODING, "");
        option(CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        option(CURLOPT_WRITEDATA, static_cast<void*>(this));
        option(CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        option(CURLOPT_HEADERDATA, static_cast<void*>(this));
        option(CURLOPT_NOPROGRESS, 0L);
        option(CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        option(CURLOPT_XFERINFODATA, static_cast<void*>(this));
        if (set != CURLE_OK) return fail(curl_easy_strerror(set));
        CURLMcode added = curl_multi_add_handle(multi_, easy_);
        if (added != CURLM_OK) return fail(curl_multi_strerror(added));
        added_ = true;
        return true;
    }

    // False once the request was aborted or timed out; the caller then drops it, which stops
    // the transfer and closes its connection.
    bool keepGoing() { return transfer_->keepGoing(); }

    void complete(CURLcode result) {
        // A transfer stopped by an abort or a time-out ends here too (its callbacks refused to
        // go on); its outcome is the abort's or the time-out's.
        if (transfer_->stopped()) return;
        long code = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        if (result != CURLE_OK) {
            transfer_->finish(WebResult::ConnectionError, error_[0] ? error_ : curl_easy_strerror(result), {},
                              code);
        } else if (code >= 400) {
            std::string status = statusLine_.empty() ? "HTTP status " + std::to_string(code) : statusLine_;
            transfer_->finish(WebResult::ProtocolError, status, std::move(body_), code);
        } else {
            transfer_->succeed(std::move(body_), code);
        }
    }

    void abandon(const std::string& why) { transfer_->finish(WebResult::ConnectionError, why); }

private:
    bool fail(const std::string& why) {
        transfer_->finish(WebResult::ConnectionError, why);
        return false;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t n = size * count;
        if (t->transfer_->stopped()) return 0;  // ends the transfer with a write error
        if (!t->reserved_) {
            t->reserved_ = true;
            curl_off_t length = -1;
            curl_easy_getinfo(t->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0) t->body_.reserve(static_cast<size_t>(std::min(length, kReserveLimit)));
        }
        t->body_.insert(t->body_.end(), data, data + n);
        return n;
    }

    // Keeps the status line of the last answer (after redirects, the final one).
    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t n = size * count;
        std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
                line.remove_suffix(1);
            }
            t->statusLine_ = line;
            t->body_.clear();  // the body of a redirect answer is not the one asked for
            t->reserved_ = false;
        }
        return n;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Transfer*>(self)->transfer_->keepGoing() ? 0 : 1;
    }

    std::shared_ptr<WebTransfer> transfer_;
    CURLM* multi_;
    CURL* easy_ = nullptr;
    bool added_ = false;
    bool reserved_ = false;
    std::vector<uint8_t> body_;
    std::string statusLine_;
    char error_[CURL_ERROR_SIZE] = {};
};

std::shared_ptr<NetworkThread> NetworkThread::of(Engine& engine) {
    static PerEngineThread<NetworkThread> threads;
    // The thread keeps the multi handle until its loop has let go of every transfer.
    return threads.of(
        engine, "net http",
        [](const std::shared_ptr<NetworkThread>& network, std::stop_token stop) { network->run(stop); });
}

NetworkThread::NetworkThread() {
    // Not thread-safe in curl; the first network thread starts on the main thread.
    std::call_once(curlInitialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("cannot start the HTTP client");
}

NetworkThread::~NetworkThread() {
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void NetworkThread::wake() {
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void NetworkThread::add(std::shared_ptr<WebTransfer> transfer) {
    // An abort drops the transfer at once, not at the next check; the notice may come after the
    // thread is gone.
    transfer->setStopNotice([network = weak_from_this()] {
        if (auto n = network.lock()) n->wake();
    });
    {
        std::lock_guard lock(mutex_);
        if (!ended_) {
            incoming_.push_back(std::move(transfer));
            inFlight_.fetch_add(1);
            curl_multi_wakeup(static_cast<CURLM*>(multi_));
            return;
        }
    }
    transfer->finish(WebResult::ConnectionError, "Request aborted: the engine has shut down");
}

void NetworkThread::takeIncoming(std::vector<std::unique_ptr<Transfer>>& active) {
    std::vector<std::shared_ptr<WebTransfer>> incoming;
    {
        std::lock_guard lock(mutex_);
        incoming.swap(incoming_);
    }
    for (auto& transfer : incoming) {
        auto t = std::make_unique<Transfer>(std::move(transfer), static_cast<CURLM*>(multi_));
        if (t->add()) {
            active.push_back(std::move(t));
        } else {
            inFlight_.fetch_sub(1);
        }
    }
}

void NetworkThread::finishDone(std::vector<std::unique_ptr<Transfer>>& active) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* self = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &self);
        CURLcode result = message->data.result;  // the message is gone once its handle is removed
        auto it = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t.get() == self; });
        if (it == active.end()) continue;
        (*it)->complete(result);
        active.erase(it);
        inFlight_.fetch_sub(1);
    }
}

void NetworkThread::run(std::stop_token stop) {
    auto* multi = static_cast<CURLM*>(multi_);
    std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
    std::vector<std::unique_ptr<Transfer>> active;
    while (!stop.stop_requested()) {
        takeIncoming(active);
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        finishDone(active);
        // Aborted and timed-out requests have their outcome already; dropping the handle stops
        // the transfer at once.
        size_t before = active.size();
        std::erase_if(active, [](const auto& t) { return !t->keepGoing(); });
        inFlight_.fetch_sub(before - active.size());
        curl_multi_poll(multi, nullptr, 0, active.empty() ? kIdleMilliseconds : kCheckMilliseconds, nullptr);
    }
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    takeIncoming(active);
    for (auto& t : active) t->abandon("Request aborted: the engine has shut down");
    inFlight_.fetch_sub(active.size());
    active.clear();
}

}  // namespace engine
