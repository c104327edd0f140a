// FileLoaderManager and FileLoaderThread, global classes. The counters and the state of a download
// are read-only for scripts: its worker writes them.
#include <optional>

#include "engine/script/Binding.h"
#include "shell/res/BaseWebLoader.h"
#include "shell/res/FileLoaderManager.h"
#include "shell/res/FileLoaderThread.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

namespace {

using engine::script::ScriptFunction;
using engine::script::ScriptValue;

// The trailer check is on unless a script turns it off.
std::shared_ptr<FileLoaderThread> downloadFileThread(FileLoaderManager& self, const std::string& url,
                                                     const std::string& file, ScriptFunction callback,
                                                     ScriptValue target, std::optional<bool> checkLen) {
    // An empty checkLen becomes true, while an explicit false passes through as false. The
    // callback and target are this call's own values, so they are moved on and must not be read
    // after this line.
    return self.DownloadFileThread(url, file, std::move(callback), std::move(target),
                                   checkLen.value_or(true));
}

// Serves a FileLoaderThread that the script already holds, so nothing is returned, whereas
// downloadFileThread hands back the thread object it gets from the manager.
void downloadFileAsync(FileLoaderThread& self, const std::string& url, const std::string& file,
                       ScriptFunction callback, ScriptValue target, std::optional<bool> checkLen) {
    self.DownloadFileAsync(url, file, std::move(callback), std::move(target), checkLen.value_or(true));
}

// nil once disposed; else whether the worker is still running.
std::optional<bool> workerThread(const FileLoaderThread& self) {
    // Tested before running() so that the two idle cases stay apart: no worker gives an empty
    // result, a finished one gives false. A script that only tests for truth sees both as not
    // running.
    if (!self.thread) return std::nullopt;
    return self.thread.running();
}

}  // namespace

void registerFileLoader(engine::script::ScriptState& state) {
    state.beginClass<FileLoaderManager>("FileLoaderManager")
        .constructor<std::string, std::string>()
        .method<&FileLoaderManager::resetPath>("resetPath")
        .method<&FileLoaderManager::getUncompressPath>("getUncompressPath")
        .method<&downloadFileThread>("DownloadFileThread")
        .method<&FileLoaderManager::loadRemoteText>("loadRemoteText")
        .method<&FileLoaderManager::tick>("tick")
        .end();
    // The state is read with acquire, so a reader that sees a value stored with release also sees
    // what was written before it. The counters are relaxed: each read is whole, but it promises
    // nothing about the other fields.
    state.beginClass<FileLoaderThread>("FileLoaderThread")
        .constructor<std::shared_ptr<FileLoaderManager>>()
        .constant("CHENKLEN_DATA_LEN", FileLoaderThread::CHENKLEN_DATA_LEN)
        .method<&downloadFileAsync>("DownloadFileAsync")
        .method<&FileLoaderThread::DownloadFileWithProgress>("DownloadFileWithProgress")
        .method<&FileLoaderThread::mainThreadToCallBack>("mainThreadToCallBack")
        .method<&FileLoaderThread::abort>("abort")
        .method<&FileLoaderThread::dispose>("dispose")
        .method<&FileLoaderThread::getFileLen>("getFileLen")
        .readonly<&workerThread>("thread")
        .readonly<[](const FileLoaderThread& t) { return t.downLoadtate.load(std::memory_order_acquire); }>(
            "downLoadtate")
        .readonly<[](const FileLoaderThread& t) { return t.totalBytes.load(std::memory_order_relaxed); }>(
            "totalBytes")
        .readonly<[](const FileLoaderThread& t) {
            // Read separately from totalBytes, so a progress ratio built from the two may mix
            // values of slightly different moments.
            return t.hasDownloadBytes.load(std::memory_order_relaxed);
        }>("hasDownloadBytes")
        .readonly<[](const FileLoaderThread& t) { return t.fileBytes.load(std::memory_order_relaxed); }>(
            "fileBytes")
        .end();
}

}  // namespace LuaFramework
