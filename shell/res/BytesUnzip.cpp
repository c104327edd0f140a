#include "shell/res/BytesUnzip.h"

#include <sys/statvfs.h>
#include <zip.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/WorkerPool.h"
#include "shell/res/ExtractionFolder.h"
#include "shell/res/ZipEntryName.h"
#include "shell/res/ZipEntrySpans.h"

namespace {

// Entry data is copied in pieces of this size: large enough that a big entry costs few system
// calls, small enough to stay in cache.
constexpr size_t copyBufferSize = size_t{64} << 10;

struct UnzipError {
    std::string message;
};

[[noreturn]] void failWith(std::string message) {
    throw UnzipError{std::move(message)};
}

class ZipArchive {
public:
    explicit ZipArchive(const std::vector<uint8_t>& bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source) {
            // No consistency check against the local headers: it refuses archives whose writer put
            // the sizes behind the data. Every entry's checksum is still checked as it is read.
            archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!archive_) zip_source_free(source);
        }
        if (!archive_) {
            std::string what = zip_error_strerror(&error);
            zip_error_fini(&error);
            failWith("not a readable zip archive: " + what);
        }
        zip_error_fini(&error);
    }
    ~ZipArchive() {
        if (archive_) zip_discard(archive_);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    zip_t* get() const { return archive_; }

private:
    zip_t* archive_ = nullptr;
};

class ZipEntryReader {
public:
    ZipEntryReader(zip_t* archive, zip_uint64_t index, const std::string& name)
        : name_(name), file_(zip_fopen_index(archive, index, 0)) {
        if (!file_) failWith("cannot read entry \"" + name + "\": " + zip_strerror(archive));
    }
    ~ZipEntryReader() {
        if (file_) zip_fclose(file_);
    }
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // 0 at the end of the entry, whose checksum libzip has verified by then.
    size_t read(uint8_t* buffer, size_t size) {
        zip_int64_t n = zip_fread(file_, buffer, size);
        if (n < 0) failWith("entry \"" + name_ + "\" is damaged: " + zip_file_strerror(file_));
        return static_cast<size_t>(n);
    }

private:
    const std::string& name_;
    zip_file_t* file_;
};

// What the extraction folder's disk can take: its free space less a tenth (at least 16 MiB), so
// that unpacking never fills the disk. The nearest folder on the way that exists is asked; no
// bound when none can be asked.
uint64_t freeSpaceBudget(const std::string& unzipPath) {
    std::string folder = unzipPath.substr(0, unzipPath.rfind('/') + 1);
    for (;;) {
        struct statvfs info {};
        if (::statvfs(folder.empty() ? "." : folder.c_str(), &info) == 0) {
            uint64_t available = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
            uint64_t margin = std::max<uint64_t>(available / 10, uint64_t{16} << 20);
            return available > margin ? available - margin : 0;
        }
        if (folder.empty() || folder == "/") return std::numeric_limits<uint64_t>::max();
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        folder = folder.substr(0, folder.rfind('/') + 1);
    }
}

std::string entryName(zip_t* archive, zip_uint64_t index) {
    const char* stored = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    if (!stored) failWith(std::string("cannot read an entry name: ") + zip_strerror(archive));
    return stored;
}

// The uncompressed size of every entry, as the central directory declares it, once the archive
// has passed the checks that need all of it: no two entries share data, and the declared sizes
// together stay within the limit. Nothing is written before.
std::vector<uint64_t> checkedEntrySizes(zip_t* archive, const std::vector<uint8_t>& bytes,
                                        const UnzipSizeLimit& limit, const std::string& unzipPath) {
    zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<ZipEntrySpan> spans;
    try {
        spans = readEntrySpans(bytes);
    } catch (const std::runtime_error& error) {
        failWith(error.what());
    }
    if (spans.size() != static_cast<uint64_t>(count))
        failWith("cannot read the archive's directory: its entry count does not match");
    if (auto pair = firstOverlap(spans))
        failWith("entries \"" + entryName(archive, pair->first) + "\" and \"" +
                 entryName(archive, pair->second) + "\" overlap in the archive");
    std::vector<uint64_t> sizes;
    uint64_t total = 0;
    for (zip_uint64_t i = 0; i < spans.size(); ++i) {
        zip_stat_t info;
        if (zip_stat_index(archive, i, 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE))
            failWith("cannot read the size of entry \"" + entryName(archive, i) +
                     "\": " + zip_strerror(archive));
        sizes.push_back(info.size);
        total = info.size > std::numeric_limits<uint64_t>::max() - total
                    ? std::numeric_limits<uint64_t>::max()
                    : total + info.size;
    }
    uint64_t most = limit.maxBytes;
    if (limit.withinFreeSpace && total > 0) most = std::min(most, freeSpaceBudget(unzipPath));
    if (total > most)
        failWith("archive refused: its entries declare " + std::to_string(total) +
                 " bytes, over the limit of " + std::to_string(most) + " bytes");
    return sizes;
}

// Copies one entry into its file, refusing to write past the size the entry declared: a header
// that lies about its size would otherwise unpack without bound.
void copyEntry(ZipEntryReader& entry, ExtractionFolder::File& file, const std::string& name,
               uint64_t declared, std::vector<uint8_t>& buffer) {
    uint64_t written = 0;
    while (size_t n = entry.read(buffer.data(), buffer.size())) {
        if (n > declared - written)
            failWith("entry \"" + name + "\" unpacks to more than its declared " + std::to_string(declared) +
                     " bytes");
        file.write(buffer.data(), n);
        written += n;
    }
}

}  // namespace

UnzipSizeLimit BytesUnzip::sizeLimit;

struct BytesUnzip::Job {
    Bytes bytes;
    std::string unzipPath;
    UnzipSizeLimit limit;
    engine::Log* log = nullptr;
    std::string failure;             // written before the state
    std::atomic<bool> taken{false};  // the job runs once, on whichever thread takes it first
    std::atomic<int> state{Running};
};

BytesUnzip::BytesUnzip(Bytes bytes, std::string unzipPath)
    : BytesUnzip(std::move(bytes), std::move(unzipPath), engine::Engine::current().workers(),
                 &engine::Engine::current().log()) {}

BytesUnzip::BytesUnzip(Bytes bytes, std::string unzipPath, engine::WorkerPool& pool, engine::Log* log)
    : _bytes(std::move(bytes)), _unzipPath(std::move(unzipPath)), job_(std::make_shared<Job>()) {
    job_->bytes = _bytes;
    job_->unzipPath = _unzipPath;
    job_->limit = sizeLimit;
    job_->log = log;
    pool.post([job = job_] { run(*job); });
}

int BytesUnzip::unzipState() const {
    return job_->state.load(std::memory_order_acquire);
}

std::string BytesUnzip::failure() const {
    return unzipState() == Failed ? job_->failure : std::string();
}

void BytesUnzip::dispose() {
    _bytes.reset();
    _unzipPath.clear();
}

void BytesUnzip::UnzipResource(const void*) {
    run(*job_);
}

void BytesUnzip::run(Job& job) {
    if (job.taken.exchange(true, std::memory_order_acq_rel)) return;
    if (!job.bytes) {
        job.state.store(NoArchive, std::memory_order_release);
        return;
    }
    try {
        // libzip would take zero bytes for an archive without entries.
        if (job.bytes->empty()) failWith("not a zip archive: no bytes");
        ZipArchive archive(*job.bytes);
        std::vector<uint64_t> sizes = checkedEntrySizes(archive.get(), *job.bytes, job.limit, job.unzipPath);
        ExtractionFolder folder(job.unzipPath);
        std::vector<uint8_t> buffer(copyBufferSize);
        for (zip_uint64_t i = 0; i < sizes.size(); ++i) {
            std::string name = entryName(archive.get(), i);
            if (std::string why = unsafeEntryName(name); !why.empty())
                failWith(std::move(why) + " refused: \"" + name + "\"");
            if (ZipEntryName::split(name).fileName.empty()) {
                folder.makeFolders(name);
                continue;
            }
            ZipEntryReader entry(archive.get(), i, name);
            ExtractionFolder::File file = folder.createFile(name);
            try {
                copyEntry(entry, file, name, sizes[i], buffer);
                file.close();
            } catch (...) {
                file.discard();
                throw;
            }
        }
    } catch (const UnzipError& error) {
        job.failure = error.message;
    } catch (const std::exception& error) {
        job.failure = error.what();
    }
    job.bytes.reset();  // a large archive is not held past its unpacking
    if (job.failure.empty()) {
        job.state.store(Done, std::memory_order_release);
        return;
    }
    if (job.log) job.log->warning("BytesUnzip: unpacking into " + job.unzipPath + " failed: " + job.failure);
    job.state.store(Failed, std::memory_order_release);
}
