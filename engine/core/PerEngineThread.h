#pragma once

#include <algorithm>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/OwnedThreads.h"

namespace engine {

// One service of type T per engine, each running on a thread of its engine's own (the io thread
// of sockets, the network thread of web requests): made on first use, joined when the engine
// shuts down. Main thread only.
template <class T>
class PerEngineThread {
public:
    // The engine's service, started with `run(std::shared_ptr<T>, std::stop_token)` on a new
    // owned thread called `name` if it has none running. An entry whose thread has ended
    // belongs to an engine that shut down (perhaps one whose address a new engine now has) and
    // is replaced.
    template <class Run>
    std::shared_ptr<T> of(Engine& engine, std::string name, Run run) {
        std::erase_if(running_, [](const Running& r) { return !r.thread.running() || r.service.expired(); });
        for (auto& r : running_) {
            if (r.engine != &engine) continue;
            if (auto service = r.service.lock()) return service;
        }
        auto service = std::make_shared<T>();
        OwnedThread thread = engine.threads().start(
            std::move(name), [service, run](std::stop_token stop) { run(service, stop); });
        running_.push_back({&engine, service, std::move(thread)});
        return service;
    }

private:
    struct Running {
        Engine* engine;
        std::weak_ptr<T> service;
        OwnedThread thread;
    };
    std::vector<Running> running_;
};

}  // namespace engine
