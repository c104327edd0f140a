#include "engine/core/MainThreadQueue.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace engine {

void MainThreadQueue::post(Task task) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    tasks_.push_back(std::move(task));
}

size_t MainThreadQueue::drain(Log& log) {
    {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return 0;
        running_.swap(tasks_);
    }
    const size_t n = running_.size();
    for (auto& task : running_) {
        try {
            task();
        } catch (const std::exception& e) {
            log.exception(std::string("main-thread task: ") + e.what());
        } catch (...) {
            log.exception("main-thread task: unknown exception");
        }
    }
    running_.clear();
    return n;
}

void MainThreadQueue::close(Log& log) {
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
