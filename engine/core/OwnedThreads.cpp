#include "engine/core/OwnedThreads.h"

#include <stdexcept>

#include "engine/core/Guard.h"

namespace engine {

namespace detail {
struct OwnedThreadState {
    std::string name;
    std::atomic<bool> finished{false};
    std::jthread thread;
    std::stop_source stop;  // a copy of the thread's: asking to stop never touches the thread object
    std::mutex joinMutex;   // the handle and the set may both join

    void stopAndJoin();
};

namespace {
// The state of the owned thread this is, so that a thread never waits for itself.
thread_local const OwnedThreadState* currentThread = nullptr;
}  // namespace

void OwnedThreadState::stopAndJoin() {
    stop.request_stop();
    if (currentThread == this) return;
    std::lock_guard lock(joinMutex);
    if (thread.joinable()) thread.join();
}
}  // namespace detail

using detail::OwnedThreadState;

bool OwnedThread::running() const {
    return state_ && !state_->finished.load(std::memory_order_acquire);
}

void OwnedThread::requestStop() {
    if (state_) state_->stop.request_stop();
}

void OwnedThread::stopAndJoin() {
    if (state_) state_->stopAndJoin();
}

OwnedThreads::OwnedThreads(Log& log) : log_(log) {}

OwnedThreads::~OwnedThreads() {
    stopAndJoinAll();
}

OwnedThread OwnedThreads::start(std::string name, Body body) {
    joinFinished();
    auto state = std::make_shared<OwnedThreadState>();
    state->name = std::move(name);
    std::lock_guard lock(mutex_);
    if (closed_) throw std::logic_error("the engine has shut down; no thread can start: " + state->name);
    // The thread reaches its state through a plain pointer: the set keeps the state alive
    // until it has joined the thread, so the thread never holds the last reference.
    OwnedThreadState* raw = state.get();
    state->thread = std::jthread([raw, &log = log_, body = std::move(body)](std::stop_token stop) {
        detail::currentThread = raw;
        guardedCall(
            log, [raw] { return "thread \"" + raw->name + "\""; }, [&] { body(stop); });
        raw->finished.store(true, std::memory_order_release);
    });
    state->stop = state->thread.get_stop_source();
    threads_.push_back(state);
    return OwnedThread(std::move(state));
}

size_t OwnedThreads::size() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

void OwnedThreads::requestStopAll() {
    std::lock_guard lock(mutex_);
    for (auto& t : threads_) t->stop.request_stop();
}

void OwnedThreads::stopAndJoinAll() {
    std::vector<std::shared_ptr<OwnedThreadState>> all;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        all.swap(threads_);
    }
    for (auto& t : all) t->stop.request_stop();
    for (auto& t : all) t->stopAndJoin();
}

void OwnedThreads::joinFinished() {
    std::vector<std::shared_ptr<OwnedThreadState>> finished;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(threads_, [&](const auto& t) {
            if (!t->finished.load(std::memory_order_acquire)) return false;
            finished.push_back(t);
            return true;
        });
    }
    for (auto& t : finished) t->stopAndJoin();  // the body has returned: a short wait at most
}

}  // namespace engine
