#include "shell/res/BytesUnzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <unordered_set>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/WorkerPool.h"
#include "shell/res/ZipEntryName.h"

namespace {

// Entry data is copied in pieces of this size: large enough that a big entry costs few system
// calls, small enough to stay in cache.
constexpr size_t copyBufferSize = 64 * 1024;

struct UnzipError {
    std::string message;
};

[[noreturn]] void failWith(std::string message) { throw UnzipError{std::move(message)}; }

std::string systemError(int code) { return std::generic_category().message(code); }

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
        : archive_(archive), name_(name), file_(zip_fopen_index(archive, index, 0)) {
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
    zip_t* archive_;
    const std::string& name_;
    zip_file_t* file_;
};

class OutputFile {
public:
    // Never follows a link at the target, so an entry cannot write through one.
    explicit OutputFile(const std::string& path)
        : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644)) {
        if (fd_ < 0) failWith("cannot create " + path + ": " + systemError(errno));
    }
    ~OutputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const uint8_t* data, size_t size) {
        while (size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                failWith("cannot write " + path_ + ": " + systemError(errno));
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
    }
    void close() {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) failWith("cannot write " + path_ + ": " + systemError(errno));
    }

private:
    const std::string& path_;
    int fd_;
};

// Creates every folder of `path` up to its last "/", with the missing parents. Folders made
// or found before are remembered, so the entries of one folder cost one look-up.
class FolderMaker {
public:
    void make(const std::string& path) {
        size_t last = path.rfind('/');
        if (last == std::string::npos || last == 0) return;
        std::string target = path.substr(0, last);
        if (known_.contains(target)) return;
        for (size_t slash = path.find('/', 1); slash != std::string::npos && slash <= last;
             slash = path.find('/', slash + 1)) {
            std::string folder = path.substr(0, slash);
            if (known_.contains(folder)) continue;
            if (::mkdir(folder.c_str(), 0755) != 0) {
                int code = errno;
                struct stat info {};
                bool isFolder = code == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
                if (!isFolder)
                    failWith("cannot create folder " + folder + ": " + systemError(code == EEXIST ? ENOTDIR : code));
            }
            known_.insert(std::move(folder));
        }
    }

private:
    std::unordered_set<std::string> known_;
};

}  // namespace

struct BytesUnzip::Job {
    Bytes bytes;
    std::string unzipPath;
    engine::Log* log = nullptr;
    std::string failure;  // written before the state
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
    job_->log = log;
    pool.post([job = job_] { run(*job); });
}

int BytesUnzip::unzipState() const { return job_->state.load(std::memory_order_acquire); }

std::string BytesUnzip::failure() const {
    return unzipState() == Failed ? job_->failure : std::string();
}

void BytesUnzip::dispose() {
    _bytes.reset();
    _unzipPath.clear();
}

void BytesUnzip::UnzipResource(const void*) { run(*job_); }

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
        FolderMaker folders;
        std::vector<uint8_t> buffer(copyBufferSize);
        zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* stored = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
            if (!stored) failWith(std::string("cannot read an entry name: ") + zip_strerror(archive.get()));
            std::string name = stored;
            if (std::string why = unsafeEntryName(name); !why.empty())
                failWith(why + " refused: \"" + name + "\"");
            std::string path = job.unzipPath + name;
            // The target folder itself is made too, so a top-level file never fails for want of it.
            folders.make(path);
            if (ZipEntryName::split(name).fileName.empty()) continue;
            ZipEntryReader entry(archive.get(), static_cast<zip_uint64_t>(i), name);
            OutputFile file(path);
            while (size_t n = entry.read(buffer.data(), buffer.size())) file.write(buffer.data(), n);
            file.close();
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
