// Unpacking a zip archive: BytesUnzip on the engine's worker pool against the unzip command
// line, on the same archives, side by side in one run:
//   - 10,000 small files (0.5 to 4 KB, deflated) in 100 folders;
//   - one entry of 200 MB (deflated, about half its size).
// BytesUnzip reads the archive from memory, as the download manager hands it over; unzip reads
// the same archive from a file that the page cache holds after the first run. The target folder
// is emptied before every iteration, outside the timing. Run with --benchmark_repetitions=5 for
// medians.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "shell/res/BytesUnzip.h"

namespace {

namespace fs = std::filesystem;

struct Entry {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Text-like bytes: words from a small vocabulary, so that deflate halves them or so.
std::vector<uint8_t> textLike(size_t size, uint32_t seed) {
    static const char* words[] = {"local ", "function ",       "end\n", "return ", "self.", "value", " = ",
                                  "nil",    "table",           "(",     ")",       ", ",    "if ",   "then ",
                                  "\n",     "for i = 1, n do "};
    std::vector<uint8_t> out;
    out.reserve(size + 16);
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 28) < 3) {
            for (int i = 0; i < 6; ++i) out.push_back(static_cast<uint8_t>('a' + ((seed >> (i * 4)) & 15)));
        } else {
            const char* w = words[(seed >> 16) & 15];
            out.insert(out.end(), w, w + std::char_traits<char>::length(w));
        }
    }
    out.resize(size);
    return out;
}

void writeZip(const std::string& path, const std::vector<Entry>& entries) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) throw std::runtime_error("cannot create " + path);
    for (const auto& e : entries) {
        zip_source_t* source = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
        zip_int64_t index = source ? zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) throw std::runtime_error("cannot add " + e.name);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The benchmark's own temp folder with both archives, made once.
struct Archives {
    fs::path root = fs::temp_directory_path() / ("bench_unzip_" + std::to_string(::getpid()));
    std::string small = (root / "small.zip").string();
    std::string big = (root / "big.zip").string();
    BytesUnzip::Bytes smallBytes, bigBytes;

    Archives() {
        fs::create_directories(root);
        std::vector<Entry> files;
        for (int i = 0; i < 10000; ++i) {
            size_t size = 512 + static_cast<size_t>(i * 7919) % 3585;
            files.push_back({"d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".lua",
                             textLike(size, static_cast<uint32_t>(i))});
        }
        writeZip(small, files);
        files.clear();
        writeZip(big, {{"big.bin", textLike(size_t{200} << 20, 7)}});
        smallBytes = std::make_shared<std::vector<uint8_t>>(readFile(small));
        bigBytes = std::make_shared<std::vector<uint8_t>>(readFile(big));
    }
    ~Archives() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string out() const { return (root / "out").string(); }
};

Archives& archives() {
    static Archives a;
    return a;
}

void emptyTarget() {
    std::error_code ignored;
    fs::remove_all(archives().out(), ignored);
}

void runBytesUnzip(benchmark::State& state, const BytesUnzip::Bytes& bytes) {
    engine::Engine engine(engine::EngineOptions::manual(2));
    engine::Engine::Scope scope(engine);
    for (auto _ : state) {
        state.PauseTiming();
        emptyTarget();
        state.ResumeTiming();
        BytesUnzip job(bytes, archives().out() + "/");
        while (job.unzipState() == BytesUnzip::Running)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (job.unzipState() != BytesUnzip::Done) state.SkipWithError(job.failure().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes->size()));
}

void runUnzipCommand(benchmark::State& state, const std::string& archive, size_t archiveSize) {
    const std::string command = "unzip -q -o '" + archive + "' -d '" + archives().out() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        emptyTarget();
        state.ResumeTiming();
        int status = std::system(command.c_str());
        if (status != 0) state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * archiveSize));
}

void BM_SmallFiles_BytesUnzip(benchmark::State& state) {
    runBytesUnzip(state, archives().smallBytes);
}
void BM_SmallFiles_UnzipCommand(benchmark::State& state) {
    runUnzipCommand(state, archives().small, archives().smallBytes->size());
}
void BM_BigEntry_BytesUnzip(benchmark::State& state) {
    runBytesUnzip(state, archives().bigBytes);
}
void BM_BigEntry_UnzipCommand(benchmark::State& state) {
    runUnzipCommand(state, archives().big, archives().bigBytes->size());
}

BENCHMARK(BM_SmallFiles_BytesUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SmallFiles_UnzipCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BigEntry_BytesUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BigEntry_UnzipCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
