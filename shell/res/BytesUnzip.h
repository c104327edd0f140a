#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
class Log;
class WorkerPool;
}  // namespace engine

// How much one archive may unpack to, by the sizes its entries declare.
struct UnzipSizeLimit {
    uint64_t maxBytes = uint64_t{4} << 30;
    // Also no more than the extraction folder's disk has free, less a margin.
    bool withinFreeSpace = true;
};

// Unpacks a zip archive held in memory into a folder, as one job on the shared worker pool.
// The job writes only files and, last, its state; the main thread polls unzipState().
class BytesUnzip {
public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    // Read when a job is made. Tests lower it.
    static UnzipSizeLimit sizeLimit;

    static constexpr int Running = -1;
    static constexpr int Done = 1;
    static constexpr int NoArchive = 2;
    static constexpr int Failed = 3;

    // Queues the job on the current engine's worker pool at once. `unzipPath` is a folder prefix
    // joined to entry names by concatenation; absent `bytes` ends in NoArchive.
    BytesUnzip(Bytes bytes, std::string unzipPath);
    // The same on a pool of the caller's; failures are logged to `log` when given.
    BytesUnzip(Bytes bytes, std::string unzipPath, engine::WorkerPool& pool, engine::Log* log);

    // Running, Done, NoArchive or Failed (acquire: once it reads as finished, so are the files).
    int unzipState() const;
    // Why the job failed; empty unless unzipState() is Failed.
    std::string failure() const;

    // Drops the archive and the folder. A job already queued keeps its own reference to both and
    // runs to its end.
    void dispose();

    // The job body, run on the calling thread unless the pool has taken it already (the job runs
    // once); its argument is unused.
    void UnzipResource(const void* obj = nullptr);

private:
    struct Job;
    static void run(Job& job);

    Bytes _bytes;
    std::string _unzipPath;
    std::shared_ptr<Job> job_;
};
