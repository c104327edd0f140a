#include "engine/net/IoThread.h"

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <optional>
#include <stop_token>

#include "engine/core/Engine.h"
#include "engine/core/PerEngineThread.h"

namespace engine {

std::shared_ptr<IoThread> IoThread::of(Engine& engine) {
    static PerEngineThread<IoThread> threads;
    // The thread keeps the context until run() returns; sockets keep it past that.
    return threads.of(engine, "net io", [](const std::shared_ptr<IoThread>& io, std::stop_token stop) {
        std::optional work(asio::make_work_guard(io->context_));
        // On stop: cancel everything still pending and let run() return once the cancelled
        // handlers have run, so that none of them is left holding its owner.
        std::stop_callback onStop(stop, [&] {
            asio::post(io->context_, [&] {
                work.reset();
                io->abortUsers();
            });
        });
        io->context_.run();
        std::lock_guard lock(io->usersMutex_);
        io->ended_ = true;
    });
}

void IoThread::add(std::weak_ptr<User> user) {
    std::lock_guard lock(usersMutex_);
    std::erase_if(users_, [](const auto& u) { return u.expired(); });
    users_.push_back(std::move(user));
}

void IoThread::abortUsers() {
    std::vector<std::weak_ptr<User>> users;
    {
        std::lock_guard lock(usersMutex_);
        users.swap(users_);
    }
    for (auto& u : users) {
        if (auto user = u.lock()) user->abort();
    }
}

}  // namespace engine
