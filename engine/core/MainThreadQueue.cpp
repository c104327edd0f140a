/*
 * Collects tasks from any thread under a mutex and runs them in batches on the main thread. drain
 * swaps the waiting list into running_ and calls the tasks unlocked, so posting never waits for a
 * task to finish. Handles reach the queue through a shared Link, which outlives it.
 */
#include "engine/core/MainThreadQueue.h"

#include "engine/core/Guard.h"

namespace engine {

struct MainThreadQueue::Handle::Link {
    std::mutex mutex;
    MainThreadQueue* queue = nullptr;
};

MainThreadQueue::MainThreadQueue() : link_(std::make_shared<Handle::Link>()) {
    link_->queue = this;
}

MainThreadQueue::~MainThreadQueue() {
    // Waits for a handle's post in progress, then makes later ones do nothing.
    std::lock_guard lock(link_->mutex);
    link_->queue = nullptr;
}

MainThreadQueue::Handle MainThreadQueue::handle() const {
    Handle h;
    h.link_ = link_;
    return h;
}

void MainThreadQueue::Handle::post(Task task) const {
    if (!link_) return;
    std::lock_guard lock(link_->mutex);
    if (link_->queue) link_->queue->post(std::move(task));
}

void MainThreadQueue::post(Task task) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    tasks_.push_back(std::move(task));
}

size_t MainThreadQueue::drain(Log& log) {
    if (draining_) return 0;  // a task that drains: its own batch is still running
    {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return 0;
        running_.swap(tasks_);
    }
    const size_t n = running_.size();
    draining_ = true;
    for (auto& task : running_) guardedCall(log, "main-thread task", task);
    running_.clear();
    draining_ = false;
    return n;
}

void MainThreadQueue::close(Log& log) {
    // Tasks posted during this last batch are not run but cleared below.
    drain(log);
    std::lock_guard lock(mutex_);
    closed_ = true;
    tasks_.clear();
}

bool MainThreadQueue::empty() const {
    std::lock_guard lock(mutex_);
    return tasks_.empty();
}

}  // namespace engine
