#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class Log;

namespace detail {
struct OwnedThreadState;
}

// A handle to one thread of an OwnedThreads set. Dropping the handle leaves the thread running;
// the set still owns it.
class OwnedThread {
public:
    OwnedThread() = default;

    explicit operator bool() const { return static_cast<bool>(state_); }
    // True until the thread's body has returned.
    bool running() const;
    void requestStop();
    // Asks the thread to stop and waits for it. From the thread itself it only asks.
    void stopAndJoin();

private:
    friend class OwnedThreads;
    explicit OwnedThread(std::shared_ptr<detail::OwnedThreadState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::OwnedThreadState> state_;
};

// The engine's dedicated threads: those of downloads and sockets, which block for long and so
// stay off the worker pool. Each body gets a stop token and should return soon once a stop is
// requested. The engine asks all of them to stop and joins them when it shuts down, before its
// main-thread queue closes, so their last hand-overs still run. A body that throws is reported
// in the engine log as one line; the other threads go on.
class OwnedThreads {
public:
    using Body = std::function<void(std::stop_token)>;

    explicit OwnedThreads(Log& log);
    ~OwnedThreads();
    OwnedThreads(const OwnedThreads&) = delete;
    OwnedThreads& operator=(const OwnedThreads&) = delete;

    // Main thread. `name` appears in the report of a failure. Throws std::logic_error once the
    // set has been joined.
    OwnedThread start(std::string name, Body body);
    // Threads started and not joined yet; finished ones are joined on the next start().
    size_t size() const;
    void requestStopAll();
    // Asks every thread to stop and waits for all of them; later starts are refused.
    void stopAndJoinAll();

private:
    void joinFinished();

    Log& log_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<detail::OwnedThreadState>> threads_;
    bool closed_ = false;
};

}  // namespace engine
