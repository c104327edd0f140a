/*
 * Runs one download on a worker thread and carries its outcome to a script callback on the main
 * thread. The worker writes the body to a temporary file, keeping back the length trailer when one
 * is expected, then renames it and publishes a state. mainThreadToCallBack polls that state: a
 * plain file is reported directly, while an archive goes from Zipped through Unpacking to Finished
 * or UnpackFailed over several calls. The atomics carry progress across threads, and publish_
 * makes the worker's final steps and abort exclude each other.
 */
#include "shell/res/FileLoaderThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SystemIo.h"
#include "engine/script/ScriptCall.h"
#include "shell/res/BytesUnzip.h"
#include "shell/res/FileLoaderManager.h"
#include "shell/res/LengthTrailer.h"

DownloadTimeouts FileLoaderThread::timeouts;

namespace {

std::runtime_error systemFailure(const std::string& what, int code) {
    return std::runtime_error(what + ": " + engine::systemMessage(code));
}

void removeIfPresent(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw systemFailure("cannot delete " + path, errno);
}

// The temporary file, open for reading and writing.
class TempFile {
public:
    explicit TempFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
        if (fd_ < 0) throw systemFailure("cannot create " + path, errno);
    }
    ~TempFile() { close(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(const uint8_t* data, size_t n) {
        if (int cause = engine::writeAll(fd_, data, n)) throw systemFailure("cannot write the file", cause);
    }
    // The whole file, from its start.
    std::shared_ptr<const std::vector<uint8_t>> readAll() const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throw systemFailure("cannot read the file back", errno);
        auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes->size()) {
            // pread takes its own offset, so the position the writes left at the end of the file
            // does not matter. It may return fewer bytes than asked, hence the loop.
            ssize_t r = ::pread(fd_, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw systemFailure("cannot read the file back", errno);
            if (r == 0) throw std::runtime_error("the file got shorter while it was read back");
            done += static_cast<size_t>(r);
        }
        return bytes;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// "PK" 3: the start of a zip archive's first local header.
constexpr std::array<uint8_t, 3> zipSignature{0x50, 0x4B, 0x03};

}  // namespace

FileLoaderThread::FileLoaderThread(const std::shared_ptr<FileLoaderManager>& fileLoaderManager)
    : _fileLoaderManager(fileLoaderManager) {}

FileLoaderThread::~FileLoaderThread() = default;

FileLoaderThread::Request FileLoaderThread::request() const {
    return Request{_downLoadPath, _localFile, _isCheckLen, timeouts};
}

void FileLoaderThread::DownloadFileAsync(const std::string& url, const std::string& file,
                                         engine::script::ScriptFunction callback,
                                         engine::script::ScriptValue target, bool checkLen) {
    // The fields must be set before request() copies them for the worker below.
    _localFile = file;
    _downLoadPath = url;
    _callBack = std::move(callback);
    _luaTarget = std::move(target);
    _isCheckLen = checkLen;
    engine::Engine& engine = engine::Engine::current();
    // The worker keeps the download alive until it is out.
    thread = engine.threads().start("download " + url,
                                    [self = shared_from_this(), request = request(), &log = engine.log()](
                                        const std::stop_token& stop) { self->work(request, log, stop); });
}

void FileLoaderThread::DownloadFileWithProgress() {
    work(request(), engine::Engine::current().log(), std::stop_token());
}

void FileLoaderThread::work(const Request& r, engine::Log& log, const std::stop_token& engineStop) {
    // Two sources can stop the worker: abort() through stop_, and the engine through its stop
    // token.
    auto stopRequested = [&] { return stop_.load(std::memory_order_acquire) || engineStop.stop_requested(); };
    const std::string temp = r.localFile + "_tempfile";
    std::optional<TempFile> file;
    std::optional<LengthTrailer> trailer;
    std::array<uint8_t, 3> head{};
    size_t headBytes = 0;
    int64_t received = 0;
    // Names the phase for the log line in the catch block; each phase sets it before its first
    // call that can throw.
    const char* step = "at the request";
    try {
        DownloadTransfer::Handler handler;
        handler.response = [&](int64_t declared) {
            // With a trailer, a declared length of 1006 means 1000 bytes of file; the progress
            // total stays 1006.
            const int64_t expected = r.checkLen ? declared - CHENKLEN_DATA_LEN : declared;
            totalBytes.store(declared, std::memory_order_relaxed);
            fileBytes.store(expected, std::memory_order_relaxed);
            step = "at the local file";
            // The old file goes as soon as a response arrives, so a download that fails later
            // leaves no earlier copy at the local path.
            removeIfPresent(r.localFile);
            removeIfPresent(temp);
            file.emplace(temp);
            if (r.checkLen) trailer.emplace(expected);
            step = "while receiving the body";
        };
        handler.chunk = [&](const uint8_t* data, size_t n) {
            received += static_cast<int64_t>(n);
            hasDownloadBytes.store(received, std::memory_order_relaxed);
            const size_t payload = trailer ? trailer->split(data, n, received) : n;
            // Collects the first three file bytes even when they arrive in several small chunks.
            // Only payload counts, so trailer bytes cannot end up in the signature test.
            for (size_t i = 0; headBytes < head.size() && i < payload; ++i) head[headBytes++] = data[i];
            file->write(data, payload);
        };
        handler.stopRequested = stopRequested;
        if (!DownloadTransfer::run(r.url, r.timeouts, handler))
            return;  // stopped: the files stay as they are

        // Also catches a body that ended early: missing trailer bytes remain zero, and the length
        // they give is compared with the expected one.
        if (trailer && !trailer->matches()) {
            publish(Failed);  // the temporary file stays, unlogged
            return;
        }
        step = "while reading the archive back";
        const bool zip = headBytes == head.size() && head == zipSignature;
        // Read back before the descriptor is closed; unpacking later works from this memory copy,
        // not from the file on disk.
        std::shared_ptr<const std::vector<uint8_t>> archive = zip ? file->readAll() : nullptr;
        file->close();

        step = "while moving the file into place";
        // Held from the stop check to the state change, so abort comes either before the rename,
        // which is then skipped, or after the state is set. If the rename throws, unwinding frees
        // the lock before publish takes it again in the catch block.
        std::lock_guard lock(publish_);
        if (stopRequested()) return;
        if (::rename(temp.c_str(), r.localFile.c_str()) != 0)
            throw systemFailure("cannot move " + temp, errno);
        // Must come before the release store below: the main thread's acquire load of Zipped is
        // what makes this pointer visible to it.
        _fileBytes = std::move(archive);
        downLoadtate.store(zip ? Zipped : Finished, std::memory_order_release);
    } catch (const std::exception& e) {
        file.reset();
        // Errors after a stop are neither logged nor published, since abort has already set the
        // state.
        if (stopRequested()) return;
        log.error(r.url + "__" + r.localFile + "__" + e.what() + "__" + step);
        publish(Failed);
    }
}

void FileLoaderThread::publish(int state) {
    std::lock_guard lock(publish_);
    // Relaxed is enough, because abort sets stop_ under the same mutex.
    if (stop_.load(std::memory_order_relaxed)) return;
    downLoadtate.store(state, std::memory_order_release);
}

// Returning false keeps the download in the manager's list for another tick. A state set by the
// unpacking steps is therefore reported one call later, not in the call that set it.
bool FileLoaderThread::mainThreadToCallBack() {
    const int state = downLoadtate.load(std::memory_order_acquire);
    switch (state) {
        case Finished:
            // The size reported is the declared content length, trailer included, cut to 32 bits;
            // the other outcomes report 0.
            return report(state, static_cast<int32_t>(totalBytes.load(std::memory_order_relaxed)));
        case Failed:
        case UnpackFailed:
        case Aborted:
            return report(state, 0);
        case Zipped:
            startUnpacking();
            return false;
        case Unpacking:
            checkUnpacking();
            return false;
        default:
            return false;
    }
}

// A callback that raises is swallowed and made again on the next tick.
bool FileLoaderThread::report(int state, int32_t size) {
    // With no callback there is nobody to tell, so the download counts as reported.
    if (!_callBack) return true;
    // Copies: the callback may dispose of this download while it runs.
    const engine::script::ScriptFunction callback = _callBack;
    const engine::script::ScriptValue target = _luaTarget;
    const std::string localFile = _localFile;
    try {
        callback.call(target, state, size, localFile);
        return true;
    } catch (const std::exception& e) {
        engine::Engine::current().log().error("download callback of " + localFile +
                                              " failed, it is made again: " + e.what());
        return false;
    }
}

void FileLoaderThread::startUnpacking() {
    // Holds the manager for the length of this call, so that its path can be read.
    auto manager = _fileLoaderManager.lock();
    if (!manager) {
        engine::Engine::current().log().error("the download manager of " + _localFile +
                                              " is gone: the archive cannot be unpacked");
        downLoadtate.store(UnpackFailed, std::memory_order_relaxed);
        return;
    }
    _bytesUnzip = std::make_shared<BytesUnzip>(_fileBytes, manager->getUncompressPath());
    downLoadtate.store(Unpacking, std::memory_order_relaxed);
}

void FileLoaderThread::checkUnpacking() {
    // A missing job is treated like a missing archive and ends as UnpackFailed. Job states not
    // tested below leave the download in Unpacking, to be polled again.
    const int job = _bytesUnzip ? _bytesUnzip->unzipState() : BytesUnzip::NoArchive;
    if (job == BytesUnzip::Done) {
        downLoadtate.store(Finished, std::memory_order_relaxed);
    } else if (job == BytesUnzip::NoArchive || job == BytesUnzip::Failed) {
        downLoadtate.store(UnpackFailed, std::memory_order_relaxed);
    }
}

void FileLoaderThread::abort() {
    if (!thread) return;
    // Waits out a rename in progress. The file may then already be in place, but the state still
    // becomes Aborted, and publish can no longer replace it.
    std::lock_guard lock(publish_);
    stop_.store(true, std::memory_order_release);
    thread.requestStop();
    downLoadtate.store(Aborted, std::memory_order_release);
}

// Leaves downLoadtate and the counters alone, so a script that still holds the object can read its
// last state.
void FileLoaderThread::dispose() {
    _localFile.clear();
    _downLoadPath.clear();
    _callBack = {};
    _luaTarget = {};
    thread = {};
    // The archive can be large; a running unpacking job holds its own reference.
    _fileBytes.reset();
    _bytesUnzip.reset();
}
