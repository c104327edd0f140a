#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/OwnedThreads.h"

namespace engine {
class Engine;
class WebRequest;
}  // namespace engine

// A developer screen outside the game flow: three buttons time the download of one resource
// file from `resUrl` into the persistent data folder, by the engine's web request polled each
// frame, by the HTTP client on a thread of its own, and by a web request awaited in a routine.
// Each writes one completion line with the milliseconds taken, or one error line, to the engine log.
class DownloadTest : public engine::Behaviour {
public:
    static constexpr const char* resFileName = "audio$10004.ogg.u";

    ~DownloadTest() override;
    const char* typeName() const override { return "DownloadTest"; }

    // The resource base URL; the file name is appended to it.
    std::string resUrl;

    // What the three buttons start. A path already running ignores a second start.
    void downloadByWebRequest();
    void downloadByHttpClient();
    void downloadByRoutine();

    std::string targetPath() const;

protected:
    void update() override;
    void onGUI() override;

private:
    using Clock = std::chrono::steady_clock;
    engine::Routine awaitRequest();
    void finishRequest(const engine::WebRequest& request, const char* what, Clock::time_point started);

    std::unique_ptr<engine::WebRequest> polled_;
    Clock::time_point polledStarted_;
    bool routineRunning_ = false;
    engine::OwnedThread httpThread_;
};

// The scene "DownloadTest": one object of that name with the screen, its URL taken from the
// environment variable SHELL_DOWNLOAD_TEST_URL (default http://127.0.0.1:8080/).
void registerDownloadTestScene(engine::Engine& engine);
