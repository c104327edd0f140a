#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Where the application runs. A setting of the host, not of the build, so that
// every platform's branch runs on a development machine.
enum class PlatformKind { Desktop, Editor, MacosEditor, Android, Ios };

std::optional<PlatformKind> parsePlatformKind(std::string_view text);
std::string_view platformKindName(PlatformKind kind);

enum class NetworkReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

// The four base folders of a platform. Folder values have no trailing separator.
struct AppFolders {
    std::string dataPath;
    std::string persistentDataPath;
    std::string streamingAssetsPath;
    std::string temporaryCachePath;

    // `dataFolder` is the application data folder given to the host: a folder
    // holding StreamingAssets/ on desktop and editors, a folder holding Raw/ on
    // iOS, and the application package file (a zip) on Android, whose
    // streaming assets are the "jar:file://…!/assets" URL into it.
    static AppFolders forPlatform(PlatformKind kind, const std::string& dataFolder,
                                  const std::string& persistentFolder);
};

class Application {
public:
    Application(PlatformKind kind, AppFolders folders);

    PlatformKind platform() const { return platform_; }
    bool isMobilePlatform() const {
        return platform_ == PlatformKind::Android || platform_ == PlatformKind::Ios;
    }
    bool isEditor() const {
        return platform_ == PlatformKind::Editor || platform_ == PlatformKind::MacosEditor;
    }

    const std::string& dataPath() const { return folders_.dataPath; }
    const std::string& persistentDataPath() const { return folders_.persistentDataPath; }
    const std::string& streamingAssetsPath() const { return folders_.streamingAssetsPath; }
    const std::string& temporaryCachePath() const { return folders_.temporaryCachePath; }

    // -1: the platform's default (60 on the desktop player).
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int rate) { targetFrameRate_ = rate; }
    double frameStep() const { return 1.0 / (targetFrameRate_ > 0 ? targetFrameRate_ : 60); }
    int vSyncCount() const { return vSyncCount_; }
    void setVSyncCount(int count) { vSyncCount_ = count; }

    NetworkReachability internetReachability() const { return reachability_.load(); }
    void setInternetReachability(NetworkReachability value) { reachability_.store(value); }

    bool isPaused() const { return paused_; }

    // Asks the frame loop to stop after the current frame; the host exits with `exitCode`.
    void quit(int exitCode = 0) {
        exitCode_.store(exitCode);
        quitRequested_.store(true);
    }
    bool quitRequested() const { return quitRequested_.load(); }
    int exitCode() const { return exitCode_.load(); }

private:
    friend class Engine;
    PlatformKind platform_;
    AppFolders folders_;
    int targetFrameRate_ = -1;
    int vSyncCount_ = 1;
    std::atomic<NetworkReachability> reachability_{NetworkReachability::ViaLocalAreaNetwork};
    bool paused_ = false;
    std::atomic<bool> quitRequested_{false};
    std::atomic<int> exitCode_{0};
};

}  // namespace engine
