#include "shell/res/DownloadTest.h"

#include <cstdlib>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/net/WebRequest.h"
#include "engine/ui/Gui.h"
#include "shell/res/HttpClientDownload.h"

namespace {

int64_t millisecondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
        .count();
}

// The whole body at `path`, or why not.
std::string writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered rest, so the check below also catches a write that fails only
    // then. A failed open ends there too, because the stream stays in its failed state.
    out.close();
    return out ? std::string() : "cannot write " + path;
}

}  // namespace

DownloadTest::~DownloadTest() {
    // The thread works on its own copies of the URL and path and on the engine's log, so it does
    // not touch this component.
    if (httpThread_) httpThread_.requestStop();
}

std::string DownloadTest::targetPath() const {
    return engine().application().persistentDataPath() + "/" + resFileName;
}

void DownloadTest::downloadByWebRequest() {
    if (polled_) return;
    polled_ = engine::WebRequest::get(resUrl + resFileName);
    polledStarted_ = Clock::now();
    polled_->send();
}

void DownloadTest::update() {
    if (!polled_ || !polled_->isDone()) return;
    // Moving the request out empties polled_, so the next update does not finish it again and the
    // button can start another.
    auto request = std::move(polled_);
    finishRequest(*request, "WebRequest", polledStarted_);
}

void DownloadTest::downloadByRoutine() {
    if (routineRunning_) return;
    // Set before the routine starts and cleared after its wait, so a press in between starts no
    // second request.
    routineRunning_ = true;
    startRoutine(awaitRequest());
}

engine::Routine DownloadTest::awaitRequest() {
    auto request = engine::WebRequest::get(resUrl + resFileName);
    Clock::time_point started = Clock::now();
    request->send();
    co_await request->wait();
    routineRunning_ = false;
    finishRequest(*request, "Routine", started);
}

void DownloadTest::finishRequest(const engine::WebRequest& request, const char* what,
                                 Clock::time_point started) {
    std::string error = request.result() == engine::WebResult::Success
                            ? writeFile(targetPath(), request.data())
                            : request.error();
    if (error.empty() && request.result() != engine::WebResult::Success) error = "request failed";
    if (error.empty()) {
        engine().log().log(std::string(what) + "下载完成" + std::to_string(millisecondsSince(started)));
    } else {
        engine().log().error(std::string(what) + "下载错误:" + error);
    }
}

void DownloadTest::downloadByHttpClient() {
    if (httpThread_ && httpThread_.running()) return;
    // Fetched on the calling thread and captured by reference, so the log must outlive the
    // download.
    engine::Log& log = engine().log();
    httpThread_ = engine().threads().start(
        "DownloadTest http", [url = resUrl + resFileName, path = targetPath(), &log](std::stop_token stop) {
            Clock::time_point started = Clock::now();
            std::string error = httpClientDownload(url, path, stop);
            if (error.empty()) {
                log.log("Http下载完成" + std::to_string(millisecondsSince(started)));
            } else {
                log.error("Http下载错误:" + error);
            }
        });
}

void DownloadTest::onGUI() {
    using engine::ui::Gui;
    if (Gui::button({20, 20, 240, 50}, "WebRequest")) downloadByWebRequest();
    if (Gui::button({20, 90, 240, 50}, "HttpClient")) downloadByHttpClient();
    if (Gui::button({20, 160, 240, 50}, "Routine")) downloadByRoutine();
}

void registerDownloadTestScene(engine::Engine& engine) {
    engine.scenes().registerScene("DownloadTest", [](engine::Engine&) {
        const char* url = std::getenv("SHELL_DOWNLOAD_TEST_URL");
        auto* screen = engine::GameObject::create("DownloadTest")->addComponent<DownloadTest>();
        // An unset or empty variable falls back to a local server. The file name is appended
        // directly, so the address must end in a slash.
        screen->resUrl = url && *url ? url : "http://127.0.0.1:8080/";
    });
}
