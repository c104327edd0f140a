// The DownloadTest screen on a real engine with its GUI pass: buttons clicked through the input
// state, files fetched through real URLs, lines read from the engine log.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Display.h"
#include "engine/ui/UiCompositor.h"
#include "shell/res/DownloadTest.h"
#include "tests/engine/assets/TempDir.h"
#include "tools/shelldev/HttpServer.h"

namespace {

namespace fs = std::filesystem;

class DownloadTestScreen : public ::testing::Test {
protected:
    DownloadTestScreen() {
        engine.setRenderer(&compositor);
        fs::create_directories(dir.file("save"));
        logId = engine.log().subscribeThreaded([this](const std::string& message, const std::string&, engine::LogType) {
            std::lock_guard lock(linesMutex);
            lines.push_back(message);
        });
        registerDownloadTestScene(engine);
        engine.scenes().loadScene("DownloadTest");
        engine.step();
        screen = engine::GameObject::find("DownloadTest")->getComponent<DownloadTest>();
    }
    ~DownloadTestScreen() override {
        engine.shutdown();
        engine.log().unsubscribe(logId);
        engine.setRenderer(nullptr);
    }
    engine::EngineOptions options() {
        engine::EngineOptions o = engine::EngineOptions::manual(2);
        o.persistentFolder = dir.file("save");
        o.screenWidth = 400;
        o.screenHeight = 300;
        return o;
    }
    void click(float y) {
        engine.input().setPointer({100, y});
        engine.input().pressMouse(0);
        engine.step();
        engine.input().releaseMouse(0);
        engine.step();
    }
    // Frames until a line of the screen's own appears; that line.
    std::string nextLine() {
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard lock(linesMutex);
                for (const auto& line : lines)
                    if (line.find("下载") != std::string::npos) {
                        std::string found = line;
                        lines.clear();
                        return found;
                    }
            }
            engine.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return "(no line)";
    }

    testutil::TempDir dir;
    engine::Engine engine{options()};
    engine::Display display{400, 300};
    engine::ui::UiCompositor compositor{engine, display};
    std::mutex linesMutex;
    std::vector<std::string> lines;
    int logId = 0;
    DownloadTest* screen = nullptr;
};

TEST_F(DownloadTestScreen, EachButtonDownloadsTheFileAndLogsItsTime) {
    ASSERT_NE(screen, nullptr);
    std::vector<uint8_t> body(300000);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 31);
    dir.write("res/audio$10004.ogg.u", body);
    screen->resUrl = "file://" + dir.file("res") + "/";
    const std::string target = dir.file("save") + "/audio$10004.ogg.u";
    struct Case {
        float buttonY;
        const char* done;
    };
    const Case cases[] = {{45, "WebRequest下载完成"}, {115, "Http下载完成"}, {185, "Routine下载完成"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.done);
        fs::remove(target);
        click(c.buttonY);
        std::string line = nextLine();
        EXPECT_TRUE(std::regex_match(line, std::regex(std::string(c.done) + "[0-9]+"))) << line;
        EXPECT_EQ(testutil::readFile(target), body);
        EXPECT_FALSE(fs::exists(target + "_tempfile"));
    }
}

TEST_F(DownloadTestScreen, EachPathLogsItsErrorAndLeavesNoFile) {
    screen->resUrl = "file://" + dir.file("nowhere") + "/";
    const std::string target = dir.file("save") + "/audio$10004.ogg.u";
    struct Case {
        void (DownloadTest::*start)();
        const char* prefix;
    };
    const Case cases[] = {{&DownloadTest::downloadByWebRequest, "WebRequest下载错误:"},
                          {&DownloadTest::downloadByHttpClient, "Http下载错误:"},
                          {&DownloadTest::downloadByRoutine, "Routine下载错误:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        (screen->*c.start)();
        std::string line = nextLine();
        EXPECT_EQ(line.rfind(c.prefix, 0), 0u) << line;
        EXPECT_GT(line.size(), std::string(c.prefix).size()) << "the error follows";
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(target + "_tempfile"));
    }
}

TEST_F(DownloadTestScreen, TheHttpClientAgainstARealServer) {
    std::vector<uint8_t> body(250000);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i ^ (i >> 8));
    dir.write("res/audio$10004.ogg.u", body);
    fs::create_directories(dir.file("empty"));
    const std::string target = dir.file("save") + "/audio$10004.ogg.u";
    struct Case {
        const char* what;
        shelldev::HttpFaults faults;
        const char* root;   // below the temp folder
        const char* line;   // prefix of the line
        const char* error;  // in the line after the prefix, for failures
    };
    const Case cases[] = {
        {"a plain answer", {}, "res", "Http下载完成", ""},
        {"two redirects", {.redirects = 2}, "res", "Http下载完成", ""},
        {"chunked, slowly", {.chunked = true, .rate = 2000000}, "res", "Http下载完成", ""},
        {"status 500", {.status = 500}, "res", "Http下载错误:", "500"},
        {"no such file", {}, "empty", "Http下载错误:", "404"},
        {"dropped after 1000 bytes", {.dropAfter = 1000}, "res", "Http下载错误:", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(target);
        shelldev::HttpServerOptions options;
        options.root = dir.file(c.root);
        options.faults = c.faults;
        shelldev::HttpServer server(options);
        server.start();
        screen->resUrl = server.url("/");
        screen->downloadByHttpClient();
        std::string line = nextLine();
        EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
        EXPECT_NE(line.find(c.error, std::string(c.line).size()), std::string::npos) << line;
        bool done = std::string(c.line) == "Http下载完成";
        EXPECT_EQ(fs::exists(target), done);
        if (done) EXPECT_EQ(testutil::readFile(target), body);
        EXPECT_FALSE(fs::exists(target + "_tempfile"));
        EXPECT_TRUE(server.waitForOpenConnections(0, std::chrono::seconds(10)));
    }
}

}  // namespace
