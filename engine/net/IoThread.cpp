#include "engine/net/IoThread.h"

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <optional>
#include <stop_token>

#include "engine/core/Engine.h"

namespace engine {

namespace {
struct Running {
    Engine* engine;
    std::weak_ptr<IoThread> io;
    OwnedThread thread;
};
// Main thread only. An entry whose thread has ended belongs to an engine that shut down
// (perhaps one whose address a new engine now has) and is replaced.
std::vector<Running> running;
}  // namespace

std::shared_ptr<IoThread> IoThread::of(Engine& engine) {
    std::erase_if(running, [](const Running& r) { return !r.thread.running() || r.io.expired(); });
    for (auto& r : running) {
        if (r.engine != &engine) continue;
        if (auto io = r.io.lock()) return io;
    }
    auto io = std::make_shared<IoThread>();
    // The thread keeps the context until run() returns; sockets keep it past that.
    OwnedThread thread = engine.threads().start("net io", [io](std::stop_token stop) {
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
    running.push_back({&engine, io, std::move(thread)});
    return io;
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
