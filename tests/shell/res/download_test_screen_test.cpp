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
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/gl/GlContext.h"
#include "engine/ui/UiCompositor.h"
#include "shell/res/DownloadTest.h"
#include "tests/engine/assets/TempDir.h"
#include "tools/shelldev/HttpServer.h"

namespace {

namespace fs = std::filesystem;

// These three give the case tables one plain pointer type for starting a download directly,
// without going through a button.
void byWebRequest(DownloadTest& screen) {
    screen.downloadByWebRequest();
}
void byHttpClient(DownloadTest& screen) {
    screen.downloadByHttpClient();
}
void byRoutine(DownloadTest& screen) {
    screen.downloadByRoutine();
}

// The engine keeps pointers to things the fixture owns, so construction and teardown follow a
// strict order. `dir` comes first because options() reads it while the engine is being built; the
// compositor comes after the engine and device it refers to.
class DownloadTestScreen : public ::testing::Test {
protected:
    DownloadTestScreen() {
        engine.setRenderer(&compositor);
        fs::create_directories(dir.file("save"));
        // Subscribed before the scene is loaded, so that no line of the screen can be missed.
        logId = engine.log().subscribeThreaded(
            [this](const std::string& message, const std::string&, engine::LogType) {
                // Messages may arrive on other threads while the test thread searches the list.
                std::lock_guard lock(linesMutex);
                lines.push_back(message);
            });
        registerDownloadTestScene(engine);
        engine.scenes().loadScene("DownloadTest");
        engine.step();
        // Looked up only after a step has been run with the scene loaded.
        screen = engine::GameObject::find("DownloadTest")->getComponent<DownloadTest>();
    }
    // Shutting down comes first, while the log callback and the renderer still exist. Both must
    // then be detached by hand: the lines, their mutex and the compositor are destroyed before the
    // engine, which would otherwise keep references to them.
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
    // Press and release are each followed by a frame, so the GUI sees the button go down in one
    // and up in the next. Only the height selects a button; x stays at 100.
    void click(float y) {
        engine.input().setPointer({100, y});
        engine.input().pressMouse(0);
        engine.step();
        engine.input().releaseMouse(0);
        engine.step();
    }
    // Frames until a line of the screen's own appears; that line.
    std::string nextLine() {
        // Gives up after 5000 frames. The text returned then matches no expected line, so the
        // caller fails instead of hanging.
        for (int i = 0; i < 5000; ++i) {
            {
                // Held only for the search. A step may log, and the callback takes the same mutex,
                // so stepping under this lock could block forever.
                std::lock_guard lock(linesMutex);
                for (const auto& line : lines)
                    if (line.find("下载") != std::string::npos) {
                        // Copied before clearing, since `line` refers into the list. Clearing
                        // drops everything collected so far, so the next call sees only newer
                        // lines.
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
    engine::GraphicsDevice device{engine::gl::createHeadlessContext(), 400, 300};
    engine::ui::UiCompositor compositor{engine, device};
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
    // The screen appends the file name to this, hence the closing slash.
    screen->resUrl = "file://" + dir.file("res") + "/";
    const std::string target = dir.file("save") + "/audio$10004.ogg.u";
    struct Case {
        float buttonY;
        const char* done;
    };
    const Case cases[] = {{45, "WebRequest下载完成"}, {115, "Http下载完成"}, {185, "Routine下载完成"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.done);
        // Otherwise the file of the previous button would satisfy the content check.
        fs::remove(target);
        click(c.buttonY);
        std::string line = nextLine();
        // The whole line has to match: the fixed text, then digits and nothing after them, as in
        // "Http下载完成12".
        EXPECT_TRUE(std::regex_match(line, std::regex(std::string(c.done) + "[0-9]+"))) << line;
        EXPECT_EQ(testutil::readFile(target), body);
        EXPECT_FALSE(fs::exists(target + "_tempfile"));
    }
}

TEST_F(DownloadTestScreen, EachPathLogsItsErrorAndLeavesNoFile) {
    // This folder is never made, so each path fails on opening its source.
    screen->resUrl = "file://" + dir.file("nowhere") + "/";
    const std::string target = dir.file("save") + "/audio$10004.ogg.u";
    struct Case {
        void (*start)(DownloadTest&);
        const char* prefix;
    };
    const Case cases[] = {{byWebRequest, "WebRequest下载错误:"},
                          {byHttpClient, "Http下载错误:"},
                          {byRoutine, "Routine下载错误:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        c.start(*screen);
        std::string line = nextLine();
        // Finding the prefix at position 0 means that the line starts with it.
        EXPECT_EQ(line.rfind(c.prefix, 0), 0u) << line;
        EXPECT_GT(line.size(), std::string(c.prefix).size()) << "the error follows";
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(target + "_tempfile"));
    }
}

TEST_F(DownloadTestScreen, EveryPathAgainstARealServer) {
    std::vector<uint8_t> body(250000);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i ^ (i >> 8));
    dir.write("res/audio$10004.ogg.u", body);
    // The folder has to exist, so that the 404 comes from the missing file and not from a missing
    // root.
    fs::create_directories(dir.file("empty"));
    const std::string target = dir.file("save") + "/audio$10004.ogg.u";
    struct Case {
        const char* what;
        shelldev::HttpFaults faults;
        const char* root;  // below the temp folder
        bool done;
        const char* error;  // in the error line after its prefix
    };
    const Case cases[] = {
        {"a plain answer", {}, "res", true, ""},
        {"two redirects", {.redirects = 2}, "res", true, ""},
        {"chunked, slowly", {.chunked = true, .rate = 2000000}, "res", true, ""},
        {"status 500", {.status = 500}, "res", false, "500"},
        {"no such file", {}, "empty", false, "404"},
        {"dropped after 1000 bytes", {.dropAfter = 1000}, "res", false, ""},
    };
    struct Path {
        void (*start)(DownloadTest&);
        const char* name;
    };
    const Path paths[] = {{byWebRequest, "WebRequest"}, {byHttpClient, "Http"}, {byRoutine, "Routine"}};
    for (const auto& c : cases) {
        // Faults are part of the options a server is built with, so each case gets a server of its
        // own, shared by the three paths.
        shelldev::HttpServerOptions options;
        options.root = dir.file(c.root);
        options.faults = c.faults;
        shelldev::HttpServer server(options);
        server.start();
        screen->resUrl = server.url("/");
        for (const auto& path : paths) {
            SCOPED_TRACE(std::string(c.what) + ", " + path.name);
            fs::remove(target);
            path.start(*screen);
            std::string line = nextLine();
            std::string prefix = std::string(path.name) + (c.done ? "下载完成" : "下载错误:");
            EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
            // The search starts behind the prefix, so a status such as 500 must come from the
            // error text itself.
            EXPECT_NE(line.find(c.error, prefix.size()), std::string::npos) << line;
            // After a drop at 1000 bytes nothing may stand at the target: a partial file would
            // look like a finished one.
            EXPECT_EQ(fs::exists(target), c.done);
            if (c.done) {
                EXPECT_EQ(testutil::readFile(target), body);
            }
            EXPECT_FALSE(fs::exists(target + "_tempfile"));
        }
        // A client that kept its connection open after finishing or failing would be caught here,
        // before the server goes.
        EXPECT_TRUE(server.waitForOpenConnections(0, std::chrono::seconds(10)));
    }
}

}  // namespace
