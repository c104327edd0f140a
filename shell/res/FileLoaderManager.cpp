/*
 * Keeps the running file downloads and web loads in two lists and drives them from tick. Starting
 * one hands it its arguments and appends it to its list; tick polls each entry, and a finished one
 * is disposed of and erased. The caller also gets a shared pointer, so an object can outlive its
 * place in the list.
 */
#include "shell/res/FileLoaderManager.h"

#include "shell/res/BaseWebLoader.h"
#include "shell/res/FileLoaderThread.h"

FileLoaderManager::FileLoaderManager(std::string localPath, std::string uncompressPath)
    : _localPath(std::move(localPath)), _unCompressPath(std::move(uncompressPath)) {}

FileLoaderManager::~FileLoaderManager() = default;

void FileLoaderManager::resetPath(const std::string& localPath, const std::string& uncompressPath) {
    _localPath = localPath;
    _unCompressPath = uncompressPath;
}

std::shared_ptr<FileLoaderThread> FileLoaderManager::DownloadFileThread(
    const std::string& url, const std::string& file, engine::script::ScriptFunction callback,
    engine::script::ScriptValue target, bool checkLen) {
    // Gives a null pointer when no shared_ptr owns the manager, where shared_from_this would
    // throw.
    auto download = std::make_shared<FileLoaderThread>(weak_from_this().lock());
    download->DownloadFileAsync(url, _localPath + file, std::move(callback), std::move(target), checkLen);
    _fileLoaderThreadList.push_back(download);
    return download;
}

std::shared_ptr<BaseWebLoader> FileLoaderManager::loadRemoteText(const std::string& url,
                                                                 engine::script::ScriptFunction callback,
                                                                 engine::script::ScriptValue target,
                                                                 int loaderType) {
    auto loader = std::make_shared<BaseWebLoader>();
    loader->doLoad(url, std::move(callback), std::move(target), loaderType);
    _webLoaderList.push_back(loader);
    return loader;
}

namespace {
struct TickGuard {
    explicit TickGuard(bool& flag) : flag(flag) { flag = true; }
    // Runs also when a web load's callback throws out of tick; otherwise the flag would stay set
    // and every later tick would return at once.
    ~TickGuard() { flag = false; }
    bool& flag;
};
}  // namespace

void FileLoaderManager::tick(float) {
    if (ticking_) return;
    TickGuard guard(ticking_);
    // Entries are taken by value: a callback may start downloads, which grows the list.
    for (size_t i = _fileLoaderThreadList.size(); i-- > 0;) {
        std::shared_ptr<FileLoaderThread> download = _fileLoaderThreadList[i];
        if (!download->mainThreadToCallBack()) continue;
        download->dispose();
        // The index still fits after a callback: new downloads go to the end, and the nested tick
        // that could erase entries is turned away above.
        _fileLoaderThreadList.erase(_fileLoaderThreadList.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (size_t i = _webLoaderList.size(); i-- > 0;) {
        std::shared_ptr<BaseWebLoader> loader = _webLoaderList[i];
        loader->tick();
        if (!loader->isComplete) continue;
        loader->dispose();
        _webLoaderList.erase(_webLoaderList.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
