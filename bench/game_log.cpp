// Lines per second written to a log file with one flush per line: the game log with output
// FILE, and spdlog's basic file sink flushing every line as the reference. Both write the same
// line layout: level, local time with milliseconds, location, text.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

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

void BM_GameLogFile(benchmark::State& state) {
    BenchFolder folder("bench_game_log");
    engine::EngineOptions options;
    options.platform = engine::PlatformKind::Android;
    options.manualClock = true;
    options.logToStderr = false;
    options.workerThreads = 1;
    options.dataFolder = folder.path();
    options.persistentFolder = folder.path();
    engine::Engine e(options);
    {
        LuaFramework::GameLog log(LuaFramework::LogOutputWay::FILE);
        for (auto _ : state) log.Info(kText);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameLogFile)->Threads(1)->Unit(benchmark::kMicrosecond);

void BM_SpdlogBasicFileFlushEveryLine(benchmark::State& state) {
    BenchFolder folder("bench_spdlog");
    {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(folder.path() + "/spdlog.log");
        spdlog::logger logger("bench", sink);
        logger.set_pattern("[%^%l%$][%Y-%m-%d %H:%M:%S:%e][{anonymous}-BM_GameLogFile(): ] %v");
        logger.flush_on(spdlog::level::trace);
        for (auto _ : state) logger.info(kText);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpdlogBasicFileFlushEveryLine)->Threads(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
