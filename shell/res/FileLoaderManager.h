#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/script/ScriptFunction.h"
#include "engine/script/ScriptValue.h"

class BaseWebLoader;
class FileLoaderThread;

// The download manager: starts file downloads and web loads for scripts and, from its per-frame
// tick on the main thread, reports every outcome to the script callbacks. Made shared: its
// downloads keep a weak reference to it, to read the extraction folder when unpacking starts.
class FileLoaderManager : public std::enable_shared_from_this<FileLoaderManager> {
public:
    FileLoaderManager(std::string localPath, std::string uncompressPath);
    ~FileLoaderManager();
    FileLoaderManager(const FileLoaderManager&) = delete;
    FileLoaderManager& operator=(const FileLoaderManager&) = delete;

    // Downloads already started keep their local path; a zip archive whose unpacking has not yet
    // started unpacks into the new extraction folder.
    void resetPath(const std::string& localPath, const std::string& uncompressPath);
    const std::string& getUncompressPath() const { return _unCompressPath; }
    const std::string& localPath() const { return _localPath; }

    // Downloads `url` to localPath + `file` (joined as they are) on a thread of its own.
    std::shared_ptr<FileLoaderThread> DownloadFileThread(const std::string& url, const std::string& file,
                                                         engine::script::ScriptFunction callback,
                                                         engine::script::ScriptValue target, bool checkLen);
    std::shared_ptr<BaseWebLoader> loadRemoteText(const std::string& url,
                                                  engine::script::ScriptFunction callback,
                                                  engine::script::ScriptValue target, int loaderType);

    // Reports finished downloads and delivers finished web loads, each list walked from its end,
    // so that work started by a callback is first looked at in the next tick. An error of a web
    // load's callback passes out of here. A tick called from inside a callback does nothing.
    void tick(float delteTime);

    const std::vector<std::shared_ptr<FileLoaderThread>>& downloads() const { return _fileLoaderThreadList; }
    const std::vector<std::shared_ptr<BaseWebLoader>>& webLoads() const { return _webLoaderList; }

private:
    std::string _localPath;
    std::string _unCompressPath;
    std::vector<std::shared_ptr<FileLoaderThread>> _fileLoaderThreadList;
    std::vector<std::shared_ptr<BaseWebLoader>> _webLoaderList;
    bool ticking_ = false;
};
