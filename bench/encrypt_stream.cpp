// Reading a 64 MB encrypted package through the decrypting stream against a plain engine file
// stream on the same file, whole file per iteration, in 4 KB and 1 MB reads. The file is read once
// before timing so that both read from the page cache.
//
//   scripts/bench encrypt_stream -- --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/PackageWriter.h"
#include "engine/core/FileStream.h"
#include "shell/res/AssetBundleEncryptStream.h"
#include "shell/res/Encrypt.h"
#include "tools/shellpack/Encrypter.h"

namespace {

// Writes one encrypted package to a temporary file and times reading it from start to end through
// two kinds of engine stream. The benchmarks share readWhole and differ only in the function that
// opens the stream, so the gap between them is the cost of the decrypting type. file() creates the
// package on first use, which falls in the untimed set-up of whichever benchmark runs first.
constexpr std::size_t kPackageBytes = 64u << 20;
// Passed both to encryptPackage and to SetEncryptResKey; the two have to match for the payload to
// decrypt.
constexpr const char* kName = "bench";

// The encrypted package, written once per process and removed at exit.
class EncryptedFile {
public:
    EncryptedFile()
        : path_((std::filesystem::temp_directory_path() /
                 ("encrypt_stream_" + std::to_string(::getpid()) + ".u"))
                    .string()) {
        auto package = [](std::size_t size) {
            std::vector<std::uint8_t> data(size);
            // Keeps bits 13 to 20 of the product, so neighbouring bytes differ: i = 0, 1, 2 give
            // 0, 187, 119.
            for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
            engine::PackageWriter writer;
            writer.add("payload", engine::EntryKind::Bytes, std::move(data));
            return writer.toBytes();
        };
        // The size of a package with an empty payload. Taking it off the payload size aims the
        // whole file, not just the payload, at 64 MB.
        const std::size_t overhead = package(0).size();
        std::vector<std::uint8_t> encrypted =
            shellpack::encryptPackage(package(kPackageBytes - overhead), kName, "bench");
        engine::FileStream out(path_, engine::FileMode::Create);
        out.write(encrypted.data(), 0, encrypted.size());
    }
    ~EncryptedFile() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const EncryptedFile& file() {
    static EncryptedFile f;
    return f;
}

std::shared_ptr<engine::FileStream> openPlain() {
    return std::make_shared<engine::FileStream>(file().path());
}

std::shared_ptr<engine::FileStream> openDecrypting() {
    GameLib::encrypt::Encrypt encrypt;
    encrypt.SetEncryptResKey(kName);
    auto stream = encrypt.EncryptResByPath(file().path());
    // Without this check a plain stream coming back would go unnoticed and the benchmark would
    // compare plain reads with plain reads. A null pointer fails the cast too.
    if (!dynamic_cast<GameLib::encrypt::AssetBundleEncryptStream*>(stream.get())) std::abort();
    return stream;
}

template <auto Open>
void readWhole(benchmark::State& state) {
    const auto block = static_cast<std::size_t>(state.range(0));
    auto stream = Open();
    std::vector<std::uint8_t> buffer(block);
    std::uint64_t sum = 0;
    // Rewinds first, so one stream serves all passes, then reads until a read returns 0. Full 4 KB
    // reads make 16,384 of them per pass, 1 MB reads 64.
    auto pass = [&] {
        stream->seek(0);
        std::size_t total = 0;
        for (std::size_t n; (n = stream->read(buffer.data(), 0, block)) > 0;) {
            total += n;
            sum += buffer[0];
        }
        return total;
    };
    // Checks the length through either stream; after SkipWithError the loop below runs no
    // iterations.
    if (pass() != kPackageBytes) state.SkipWithError("the package is not 64 MB");
    for (auto _ : state) benchmark::DoNotOptimize(pass());
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}

void BM_PlainFileStream(benchmark::State& state) {
    readWhole<&openPlain>(state);
}
void BM_AssetBundleEncryptStream(benchmark::State& state) {
    readWhole<&openDecrypting>(state);
}

BENCHMARK(BM_PlainFileStream)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssetBundleEncryptStream)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
