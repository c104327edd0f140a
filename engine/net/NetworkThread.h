#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace engine {

class Engine;
class WebTransfer;

// The engine's one thread for HTTP(S) web requests: it drives every remote transfer of the
// engine on one libcurl multi handle, so a hundred requests cost one thread, not a hundred.
// Started on first use as an owned thread of the engine, so it is stopped and joined when the
// engine shuts down; transfers still running then finish as connection errors.
class NetworkThread : public std::enable_shared_from_this<NetworkThread> {
public:
    // The running network thread of `engine`, started if there is none. Main thread. Throws
    // std::logic_error once the engine has shut down.
    static std::shared_ptr<NetworkThread> of(Engine& engine);

    NetworkThread();
    ~NetworkThread();
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    // Main thread. Runs `transfer` on the thread; once the thread has ended the transfer
    // finishes at once as a connection error.
    void add(std::shared_ptr<WebTransfer> transfer);
    // Any thread: the thread looks at its transfers now.
    void wake();
    // Transfers handed to the thread that it has not let go of yet (their connections may still
    // be open).
    size_t transfersInFlight() const { return inFlight_.load(); }

private:
    class Transfer;
    void run(std::stop_token stop);
    void takeIncoming(std::vector<std::unique_ptr<Transfer>>& active);
    void finishDone(std::vector<std::unique_ptr<Transfer>>& active);

    void* multi_;  // the CURLM handle
    std::mutex mutex_;
    std::vector<std::shared_ptr<WebTransfer>> incoming_;  // guarded by mutex_
    bool ended_ = false;                                  // guarded by mutex_
    std::atomic<size_t> inFlight_{0};
};

}  // namespace engine
