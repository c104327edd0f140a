// 100 concurrent web requests of 1 MB each from an in-process shelldev http server on loopback:
//   - through the engine (one network thread, the outcomes handed over in frames), with the
//     engine kept between rounds (connections reused, as in a running game) and with a fresh
//     engine per round (thread start and new connections included);
//   - beside 100 parallel `curl` processes fetching the same URLs to /dev/null.
// Every round checks that every body arrived whole.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/net/WebRequest.h"
#include "tools/shelldev/HttpServer.h"

extern char** environ;

namespace {

constexpr int kRequests = 100;
constexpr int kSize = 1 << 20;

shelldev::HttpServer& server() {
    static shelldev::HttpServer* s = [] {
        shelldev::HttpServerOptions options;
        options.root = "/";
        auto* made = new shelldev::HttpServer(options);
        made->start();
        return made;
    }();
    return *s;
}

std::string urlOf(int i) {
    return server().url("/r" + std::to_string(i) + "?size=" + std::to_string(kSize));
}

void oneEngineRound(engine::Engine& engine, benchmark::State& state) {
    std::vector<std::unique_ptr<engine::WebRequest>> requests;
    for (int i = 0; i < kRequests; ++i) {
        requests.push_back(engine::WebRequest::get(urlOf(i)));
        requests.back()->send();
    }
    for (size_t done = 0; done < requests.size();) {
        engine.step();
        done = 0;
        for (auto& r : requests) done += r->isDone() ? 1 : 0;
        if (done < requests.size()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    for (auto& r : requests) {
        if (r->result() != engine::WebResult::Success || r->data().size() != kSize) {
            state.SkipWithError(("request failed: " + r->error()).c_str());
        }
    }
}

void setCounters(benchmark::State& state) {
    state.counters["MB_per_s"] = benchmark::Counter(
        double(kRequests) * kSize / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EngineRequests_KeptEngine(benchmark::State& state) {
    engine::Engine engine(engine::EngineOptions::manual(2));
    engine::Engine::Scope scope(engine);
    oneEngineRound(engine, state);  // starts the thread and opens the connections
    for (auto _ : state) oneEngineRound(engine, state);
    setCounters(state);
}

void BM_EngineRequests_FreshEngine(benchmark::State& state) {
    for (auto _ : state) {
        engine::Engine engine(engine::EngineOptions::manual(2));
        engine::Engine::Scope scope(engine);
        oneEngineRound(engine, state);
    }
    setCounters(state);
}

void BM_CurlProcesses(benchmark::State& state) {
    std::vector<std::string> urls;
    for (int i = 0; i < kRequests; ++i) urls.push_back(urlOf(i));
    for (auto _ : state) {
        std::vector<pid_t> children;
        for (auto& url : urls) {
            std::vector<char*> argv = {const_cast<char*>("curl"),
                                       const_cast<char*>("-s"),
                                       const_cast<char*>("-f"),
                                       const_cast<char*>("-o"),
                                       const_cast<char*>("/dev/null"),
                                       url.data(),
                                       nullptr};
            pid_t pid = 0;
            if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
                state.SkipWithError("cannot run curl");
                return;
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
        }
    }
    setCounters(state);
}

BENCHMARK(BM_EngineRequests_KeptEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_EngineRequests_FreshEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CurlProcesses)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
