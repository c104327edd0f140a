#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/core/OwnedThreads.h"
#include "engine/script/ScriptFunction.h"
#include "engine/script/ScriptValue.h"
#include "shell/res/DownloadTransfer.h"

namespace engine {
class Log;
}

class BytesUnzip;
class FileLoaderManager;

// One file download over HTTP on a dedicated engine-owned thread. The worker streams the body
// into "<local file>_tempfile", strips and checks the length trailer, moves the file into place
// and publishes its outcome by writing downLoadtate last; the main thread reports it to the
// script callback from mainThreadToCallBack, and unpacks a zip archive first.
class FileLoaderThread : public std::enable_shared_from_this<FileLoaderThread> {
public:
    // Download states, as scripts see them.
    static constexpr int Downloading = -1;
    static constexpr int Finished = 1;
    static constexpr int Failed = 2;
    static constexpr int Zipped = 3;  // downloaded, unpacking not started yet
    static constexpr int Unpacking = 4;
    static constexpr int UnpackFailed = 5;
    static constexpr int Aborted = 6;

    static constexpr int CHENKLEN_DATA_LEN = 6;
    // Read when a download starts. Tests shorten them.
    static DownloadTimeouts timeouts;

    explicit FileLoaderThread(const std::shared_ptr<FileLoaderManager>& fileLoaderManager);
    ~FileLoaderThread();
    FileLoaderThread(const FileLoaderThread&) = delete;
    FileLoaderThread& operator=(const FileLoaderThread&) = delete;

    // Main thread: stores the arguments (`file` is the full local path) and starts the worker.
    void DownloadFileAsync(const std::string& url, const std::string& file,
                           engine::script::ScriptFunction callback, engine::script::ScriptValue target,
                           bool checkLen);
    // The worker body, run on the calling thread.
    void DownloadFileWithProgress();
    // Main thread: advances and reports the state; true once the download may be dropped.
    bool mainThreadToCallBack();
    // Main thread: stops the worker and makes the state 6 at once; nothing once disposed.
    void abort();
    // Main thread: drops the paths, the callback, the target, the thread handle and the archive.
    void dispose();
    int32_t getFileLen() const { return static_cast<int32_t>(fileBytes.load(std::memory_order_relaxed)); }

    // Written by the worker, read by anyone; downLoadtate is published last (release).
    std::atomic<int> downLoadtate{Downloading};
    std::atomic<int64_t> totalBytes{0};
    std::atomic<int64_t> hasDownloadBytes{0};
    std::atomic<int64_t> fileBytes{-1};
    engine::OwnedThread thread;

    const std::string& localFile() const { return _localFile; }
    const std::string& downLoadPath() const { return _downLoadPath; }
    bool isCheckLen() const { return _isCheckLen; }
    const std::shared_ptr<BytesUnzip>& bytesUnzip() const { return _bytesUnzip; }

private:
    // What one run of the worker works on: its own copies, since dispose may drop the fields while
    // an aborted worker is still on its way out.
    struct Request {
        std::string url;
        std::string localFile;
        bool checkLen = true;
        DownloadTimeouts timeouts;
    };
    Request request() const;
    void work(const Request& request, engine::Log& log, const std::stop_token& engineStop);
    // Writes the worker's outcome unless an abort came first.
    void publish(int state);
    bool report(int state, int32_t size);
    void startUnpacking();
    void checkUnpacking();

    std::weak_ptr<FileLoaderManager> _fileLoaderManager;
    std::string _localFile;
    std::string _downLoadPath;
    engine::script::ScriptFunction _callBack;
    engine::script::ScriptValue _luaTarget;
    bool _isCheckLen = true;
    std::shared_ptr<BytesUnzip> _bytesUnzip;
    std::shared_ptr<const std::vector<uint8_t>> _fileBytes;  // set by the worker before state 3

    std::atomic<bool> stop_{false};
    std::mutex publish_;  // the worker's last steps against abort
};
