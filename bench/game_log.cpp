// Lines per second written to a log file with one flush per line: the game log with output
// FILE, and spdlog's basic file sink flushing every line as the reference. Both write the same
// line layout: level, local time with milliseconds, location, text. One thread, and four
// threads sharing one log.
//
// Every operator new of the process is counted per thread; "allocs_per_line" is what the
// writing threads allocated inside the timed loop, divided by the lines they wrote. The game
// log's run rotates its file every 5 MiB, so rotations are inside that count too.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "bench/support/HeapCount.h"
#include "engine/core/Engine.h"
#include "shell/log/GameLog.h"

namespace {

const std::string kText = "LuaManager start 2, 解包lua文件:gamelua/Game.lua>>out/gamelua/Game.lua";

class BenchFolder {
public:
    explicit BenchFolder(const std::string& name)
        : path_(
              (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))).string()) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Runs `writeLine` in the timed loop of this thread after one untimed line, which gives the
// thread its line buffer, and reports the thread's allocations inside the loop.
template <class WriteLine>
void timeLines(benchmark::State& state, WriteLine writeLine) {
    writeLine();
    const auto before = heapcount::thisThread();
    for (auto _ : state) writeLine();
    state.counters["allocs_per_line"] = benchmark::Counter(
        static_cast<double>((heapcount::thisThread() - before).news), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}

engine::EngineOptions benchEngine(const std::string& folder) {
    engine::EngineOptions options;
    options.platform = engine::PlatformKind::Android;
    options.manualClock = true;
    options.logToStderr = false;
    options.workerThreads = 1;
    options.dataFolder = folder;
    options.persistentFolder = folder;
    return options;
}

// What the threads of one run share.
struct GameLogRun {
    BenchFolder folder{"bench_game_log"};
    engine::Engine engine{benchEngine(folder.path())};
    LuaFramework::GameLog log{LuaFramework::LogOutputWay::FILE, engine};
};
std::unique_ptr<GameLogRun> gameLogRun;

void BM_GameLogFile(benchmark::State& state) {
    timeLines(state, [] { gameLogRun->log.Info(kText); });
}
BENCHMARK(BM_GameLogFile)
    ->Setup([](const benchmark::State&) { gameLogRun = std::make_unique<GameLogRun>(); })
    ->Teardown([](const benchmark::State&) { gameLogRun.reset(); })
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

struct SpdlogRun {
    BenchFolder folder{"bench_spdlog"};
    std::shared_ptr<spdlog::logger> logger = [this] {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(folder.path() + "/spdlog.log");
        auto made = std::make_shared<spdlog::logger>("bench", sink);
        made->set_pattern("[%^%l%$][%Y-%m-%d %H:%M:%S:%e][{anonymous}-BM_GameLogFile(): ] %v");
        made->flush_on(spdlog::level::trace);
        return made;
    }();
};
std::unique_ptr<SpdlogRun> spdlogRun;

void BM_SpdlogBasicFileFlushEveryLine(benchmark::State& state) {
    timeLines(state, [] { spdlogRun->logger->info(kText); });
}
BENCHMARK(BM_SpdlogBasicFileFlushEveryLine)
    ->Setup([](const benchmark::State&) { spdlogRun = std::make_unique<SpdlogRun>(); })
    ->Teardown([](const benchmark::State&) { spdlogRun.reset(); })
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
