// File downloads on loopback from an in-process shelldev http, side by side in one run:
//   - one 256 MB file with the length trailer, through FileLoaderThread (trailer checked and
//     stripped, file moved into place) and through the curl command line writing the same file;
//   - 100 downloads of 1 MB at once, through FileLoaderThread and through 100 curl processes.
// Both read the same file from the server's folder and write into the same folder. MB/s counts
// the bytes of the files written.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "shell/res/FileLoaderManager.h"
#include "shell/res/FileLoaderThread.h"
#include "tools/shelldev/HttpServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr size_t bigSize = 256u << 20;
constexpr size_t smallSize = 1u << 20;
constexpr int smallCount = 100;

struct Setup {
    fs::path root = fs::temp_directory_path() / ("bench_download_" + std::to_string(::getpid()));
    std::unique_ptr<shelldev::HttpServer> server;

    Setup() {
        fs::remove_all(root);
        fs::create_directories(root / "served");
        fs::create_directories(root / "out");
        writeFile(root / "served" / "big.bin", bigSize);
        writeFile(root / "served" / "small.bin", smallSize);
        shelldev::HttpServerOptions options;
        options.root = (root / "served").string();
        server = std::make_unique<shelldev::HttpServer>(options);
        server->start();
    }
    ~Setup() {
        server.reset();
        fs::remove_all(root);
    }
    static void writeFile(const fs::path& path, size_t size) {
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
        std::ofstream out(path, std::ios::binary);
        for (size_t done = 0; done < size; done += block.size()) out.write(block.data(), block.size());
    }
    std::string out() const { return (root / "out").string() + "/"; }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Runs the processes at once and waits for all of them.
void runCurls(const std::vector<std::pair<std::string, std::string>>& downloads) {
    std::vector<pid_t> pids;
    for (const auto& [url, file] : downloads) {
        std::vector<std::string> args{"curl", "-s", "-f", "-o", file, url};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("no curl");
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("curl failed");
    }
}

// Starts the downloads on one manager and ticks it until every one is reported.
void runLoaders(const std::vector<std::string>& urls, const std::vector<std::string>& files) {
    engine::Engine engine{engine::EngineOptions::manual(1)};
    engine::Engine::Scope scope(engine);
    auto manager = std::make_shared<FileLoaderManager>(setup().out(), setup().out());
    std::vector<std::shared_ptr<FileLoaderThread>> started;
    for (size_t i = 0; i < urls.size(); ++i)
        started.push_back(manager->DownloadFileThread(urls[i], files[i], {}, {}, true));
    while (!manager->downloads().empty()) {
        manager->tick(0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (const auto& d : started) {
        if (d->downLoadtate.load() != FileLoaderThread::Finished)
            throw std::runtime_error("a download failed");
    }
}

void BM_Download256MB_FileLoaderThread(benchmark::State& state) {
    const std::string url = setup().server->url("/big.bin?trailer=1");
    for (auto _ : state) runLoaders({url}, {"big.bin"});
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bigSize));
}

void BM_Download256MB_CurlCommand(benchmark::State& state) {
    const std::string url = setup().server->url("/big.bin?trailer=1");
    for (auto _ : state) runCurls({{url, setup().out() + "big.bin"}});
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (bigSize + 6)));
}

void BM_Download100x1MB_FileLoaderThread(benchmark::State& state) {
    std::vector<std::string> urls, files;
    for (int i = 0; i < smallCount; ++i) {
        urls.push_back(setup().server->url("/small.bin?trailer=1"));
        files.push_back("small" + std::to_string(i));
    }
    for (auto _ : state) runLoaders(urls, files);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * smallCount * smallSize));
}

void BM_Download100x1MB_CurlCommand(benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> downloads;
    for (int i = 0; i < smallCount; ++i) {
        downloads.emplace_back(setup().server->url("/small.bin?trailer=1"),
                               setup().out() + "small" + std::to_string(i));
    }
    for (auto _ : state) runCurls(downloads);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * smallCount * (smallSize + 6)));
}

// Wall time: the work is on other threads and processes.
BENCHMARK(BM_Download256MB_FileLoaderThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Download256MB_CurlCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Download100x1MB_FileLoaderThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Download100x1MB_CurlCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
