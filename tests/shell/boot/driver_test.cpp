#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include "engine/assets/PackageWriter.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "shell/boot/AppConst.h"
#include "shell/boot/BootScenes.h"
#include "shell/boot/BootState.h"
#include "shell/boot/Driver.h"
#include "shell/boot/Util.h"
#include "shell/log/GameLog.h"
#include "shell/log/WinConsole.h"
#include "shell/res/FileLoaderManager.h"
#include "shell/script/HostLuaDelegate.h"
#include "shell/script/LuaManager.h"
#include "tests/shell/boot/ClientBoot.h"
#include "tools/shelldev/HttpServer.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;

// Boots "InitScene" in a fresh data folder holding the two shipped packages, with
// the working directory in the test's folder (where "config.xml" is read).
class DriverTest : public ::testing::Test {
protected:
    DriverTest() {
        // Streaming assets are data/StreamingAssets on the desktop and data/Raw on iOS.
        fs::create_directories(folder.data() + "/Raw");
        for (const char* name : {"ui$loadingview.u", "outpic$loadingbg.jpg.u"}) {
            for (const char* streaming : {"/StreamingAssets/", "/Raw/"}) {
                fs::copy_file(std::string(SHELL_BINARY_DIR) + "/data/game/StreamingAssets/" + name,
                              folder.data() + streaming + name);
            }
        }
        // The least of a game: the binding layer's start-up script and a Game.lua with Start.
        fs::create_directories(folder.data() + "/LuaFramework/ScriptLayer");
        fs::copy_file(std::string(SHELL_SOURCE_DIR) + "/engine/script/lua/ScriptStartup.lua",
                      folder.data() + "/LuaFramework/ScriptLayer/ScriptStartup.lua");
        writeText(folder.data() + "/StreamingAssets/gamelua/Game.lua", "function Start() end\n");
        // The working directory belongs to the whole process, so the old one is kept and put back
        // by the destructor.
        oldCwd = fs::current_path();
        fs::current_path(folder.root());
    }
    // This body runs before the members are destroyed, so the process has left the test's folder
    // by the time that member goes.
    ~DriverTest() override { fs::current_path(oldCwd); }

    void boot(int width, int height, engine::PlatformKind platform = engine::PlatformKind::Desktop) {
        engine::EngineOptions o;
        o.platform = platform;
        o.dataFolder = folder.data();
        o.persistentFolder = folder.save();
        o.screenWidth = width;
        o.screenHeight = height;
        o.workerThreads = 1;
        client.start(o);
        client.engine().application().setTargetFrameRate(30);
    }
    void frames(int n) { client.frames(n); }
    int count(const std::string& text) const { return client.count(text); }
    Driver* driver() {
        GameObject* go = GameObject::find("Driver");
        return go ? go->getComponent<Driver>() : nullptr;
    }
    GameObject* background() {
        GameObject* view = GameObject::find("LoadingGo");
        auto* t = view ? view->transform()->find("LoadingCanvas/loadingView/bgImg") : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    // Replaces a shipped package of the desktop's streaming assets by one holding `entries`.
    void replacePackage(const std::string& name,
                        const std::vector<std::tuple<std::string, engine::EntryKind, std::string>>& entries) {
        engine::PackageWriter writer;
        for (const auto& [entry, kind, data] : entries) writer.add(entry, kind, data);
        writer.writeFile(folder.data() + "/StreamingAssets/" + name);
    }
    // The shipped loading view's template source.
    std::string shippedView() const {
        return readText(std::string(SHELL_SOURCE_DIR) + "/shell/boot/assets/loadingview/LoadingGo.json");
    }
    int linesWith(const std::string& part) {
        int n = 0;
        for (const auto& e : client.console().entries()) n += e.message.find(part) != std::string::npos;
        return n;
    }
    bool started() const {
        return LuaFramework::LuaManager::instance && LuaFramework::LuaManager::instance->isLoadGameLua;
    }
    size_t loadingViews() {
        size_t n = 0;
        for (GameObject* root : client.engine().world().rootObjects()) n += root->name() == "LoadingGo";
        return n;
    }

    // Members are destroyed in reverse order, so the client shuts its engine down while the folder
    // object still exists.
    TempFolder folder;
    fs::path oldCwd;
    ClientBoot client;
};

// The background is enlarged when it would not cover the screen and is never shrunk. At 2800x1080
// the factor is 2800 / (1080 / 1008) / 2600 = 1.00513 and is used as it is; at 1920x1080 it is
// 0.6892, so the scale stays 1.
TEST_F(DriverTest, TheLoadingBackgroundIsScaledToCoverTheScreen) {
    struct Case {
        int w, h;
        bool matchHeight;
        float scale;
    } cases[] = {
        {1920, 1080, true, 1.0f},  // exactly 16:9 matches height; s = 0.6892 keeps scale 1
        {2800, 1080, true, 1.0051283f},
        {1024, 768, false, 1.0752f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        boot(c.w, c.h);
        // Exactly one line, although earlier cases logged too: every start() makes a new console
        // record.
        EXPECT_EQ(count("屏幕宽高:" + std::to_string(c.w) + "*" + std::to_string(c.h)), 1);
        EXPECT_EQ(count("~~~~~~~~~initLua~~~~~~~"), 1);
        GameObject* bg = background();
        ASSERT_NE(bg, nullptr);
        EXPECT_TRUE(bg->activeSelf()) << "shown once the background texture is on it";
        EXPECT_NEAR(bg->transform()->localScale().x, c.scale, 1e-5f);
        EXPECT_EQ(bg->transform()->localScale().z, 1.0f);
        auto* image = bg->getComponent<engine::ui::Image>();
        ASSERT_NE(image->sprite(), nullptr);
        EXPECT_EQ(image->sprite()->texture()->name().empty(), false);
        auto* scaler = GameObject::find("LoadingGo")->getComponentInChildren<engine::ui::CanvasScaler>(true);
        EXPECT_EQ(scaler->matchWidthOrHeight(), c.matchHeight ? 1.0f : 0.0f);
        auto* logo = GameObject::find("LoadingGo")->transform()->find("LoadingCanvas/loadingView/logo");
        EXPECT_FALSE(logo->gameObject()->activeSelf());
        // The engine ends first, so its objects get their last calls with the shell state still in
        // place. Without the reset the next size would boot with the configuration kept from this
        // one.
        client.stop();
        ClientBoot::resetShellState();
    }
    // The function returns the bare factor, 1792 / 2600 = 0.6892; keeping the scale at 1 or more
    // happens outside it.
    EXPECT_FLOAT_EQ(Driver::backgroundScale(1920, 1080, true), 1920.0f / (1080.0f / 1008.0f) / 2600.0f);
}

TEST_F(DriverTest, DesktopReadsConfigAndFillsDefaults) {
    // resPath sits inside another element and is found all the same. luaFrameworkPath is left out,
    // so its default under the data folder is expected.
    writeText(folder.root() + "/config.xml",
              "<config><luaPath>/lua/<b>x</b></luaPath><other><resPath>/res/</resPath></other></config>");
    boot(1280, 720);
    EXPECT_EQ(LuaFramework::AppConst::PcLuaPath, "/lua/<b>x</b>") << "the inner markup";
    EXPECT_EQ(LuaFramework::AppConst::PcResPath, "/res/");
    EXPECT_EQ(LuaFramework::AppConst::PcLuaFramework,
              client.engine().application().dataPath() + "/StreamingAssets/lua/");
    EXPECT_EQ(LuaFramework::GameLog::instance, nullptr) << "no game log on the desktop";
}

TEST_F(DriverTest, AMalformedConfigCountsAsMissingAndLogsOneLine) {
    writeText(folder.root() + "/config.xml", "<config><luaPath>/x/</luaPath");
    boot(1280, 720);
    EXPECT_EQ(LuaFramework::AppConst::PcLuaPath,
              client.engine().application().dataPath() + "/StreamingAssets/gamelua/");
    int lines = 0;
    for (const auto& e : client.console().entries())
        lines += e.message.find("config.xml") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(DriverTest, ARestartKeepsTheLoadingViewConfigurationAndGameLog) {
    writeText(folder.root() + "/config.xml", "<config><luaPath>/first/</luaPath></config>");
    boot(1280, 720, engine::PlatformKind::Ios);
    // Kept only to compare addresses after the restart; a second log would be another object.
    LuaFramework::GameLog* log = LuaFramework::GameLog::instance.get();
    ASSERT_NE(log, nullptr) << "phones get the game log";
    Driver* first = driver();
    engine::Ref<Driver> firstRef(first);
    writeText(folder.root() + "/config.xml", "<config><luaPath>/second/</luaPath></config>");

    client.engine().scenes().loadScene("RestartScene");
    frames(3);  // RestartScene, then Restart loads InitScene, then the new Driver boots
    ASSERT_NE(driver(), nullptr);
    // The reference turns empty when its object is destroyed, which proves that the second boot
    // was done by a new Driver.
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(loadingViews(), 1u);
    EXPECT_EQ(LuaFramework::GameLog::instance.get(), log) << "no second game log";
    // Two, because the restart stays in one engine and one console record, which therefore holds
    // the lines of both boots.
    EXPECT_EQ(count("~~~~~~~~~initLua~~~~~~~"), 2);
    EXPECT_EQ(count("屏幕宽高:1280*720"), 2);
}

TEST_F(DriverTest, ADesktopRestartReadsTheConfigurationOnce) {
    writeText(folder.root() + "/config.xml", "<config><luaPath>/first/</luaPath></config>");
    boot(1280, 720);
    // Written after the first boot has read the file. The paths are static and outlive the scene
    // change, so the second Driver keeps /first/ and this text has no effect.
    writeText(folder.root() + "/config.xml", "<config><luaPath>/second/</luaPath></config>");
    client.engine().scenes().loadScene("RestartScene");
    frames(3);
    ASSERT_NE(driver(), nullptr);
    EXPECT_EQ(LuaFramework::AppConst::PcLuaPath, "/first/");
    EXPECT_EQ(loadingViews(), 1u);
}

TEST_F(DriverTest, ARestartAfterScriptsHidTheLoadingViewStillBoots) {
    writeText(folder.root() + "/config.xml", "<config><luaPath>/first/</luaPath></config>");
    boot(1280, 720);
    // Scripts may hide the view once the game is up. The next boot has to notice the hidden view
    // too, or it would build a second one.
    GameObject::find("LoadingGo")->setActive(false);
    writeText(folder.root() + "/config.xml", "<config><luaPath>/second/</luaPath></config>");
    client.engine().scenes().loadScene("RestartScene");
    frames(3);
    ASSERT_NE(driver(), nullptr);
    EXPECT_EQ(count("~~~~~~~~~initLua~~~~~~~"), 2);
    EXPECT_EQ(loadingViews(), 1u) << "the hidden view is kept, not built again";
    EXPECT_EQ(LuaFramework::AppConst::PcLuaPath, "/first/") << "config.xml is read once";
}

TEST_F(DriverTest, TheDesktopAloneGetsOneConsoleForTheWholeRun) {
    const struct {
        engine::PlatformKind platform;
        size_t consoles;
    } cases[] = {
        {engine::PlatformKind::Desktop, 1},
        {engine::PlatformKind::Editor, 0},
        {engine::PlatformKind::Android, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        // Collects the objects afresh at each call, because the world changes with the restart
        // between the checks.
        auto consoles = [this] {
            std::vector<GameObject*> found;
            for (GameObject* root : client.engine().world().rootObjects()) {
                if (root->name() == "Console") found.push_back(root);
            }
            return found;
        };
        ClientBoot::resetShellState();
        boot(1280, 720, c.platform);
        ASSERT_EQ(consoles().size(), c.consoles);
        // Empty on the platforms without a console, which makes the checks under it apply to the
        // desktop case alone.
        engine::Ref<GameObject> first(c.consoles ? consoles().front() : nullptr);
        if (first) {
            EXPECT_NE(first->getComponent<WinConsole>(), nullptr);
        }

        client.engine().scenes().loadScene("RestartScene");
        frames(3);
        ASSERT_NE(driver(), nullptr);
        EXPECT_EQ(count("~~~~~~~~~initLua~~~~~~~"), 2);
        ASSERT_EQ(consoles().size(), c.consoles) << "a restart finds the console and makes none";
        if (first) {
            EXPECT_EQ(consoles().front(), first.get()) << "the same object, kept across the loads";
        }
        // The record spans both boots, so one line on the desktop means the console was started
        // once and not again by the restart.
        EXPECT_EQ(count("Console Started"), static_cast<int>(c.consoles));
        client.stop();
    }
}

TEST_F(DriverTest, MissingPackagesLeaveTheViewOutAndTheBootGoesOn) {
    // Takes away the view's package only. The boot must still reach the Lua start and fill in the
    // default paths.
    fs::remove(folder.data() + "/StreamingAssets/ui$loadingview.u");
    boot(1280, 720);
    EXPECT_EQ(GameObject::find("LoadingGo"), nullptr);
    EXPECT_EQ(count("~~~~~~~~~initLua~~~~~~~"), 1);
    EXPECT_FALSE(LuaFramework::AppConst::PcLuaPath.empty());
}

TEST_F(DriverTest, DamagedPackageEntriesCountAsMissingAndTheBootGoesOn) {
    const std::string shippedBackground = readText(folder.data() + "/StreamingAssets/outpic$loadingbg.jpg.u");
    std::string flipped = shippedBackground;
    flipped[flipped.size() / 2] ^= 0x5a;  // inside the texture's bytes: its checksum fails
    std::string view = shippedView();
    struct Case {
        const char* what;
        std::function<void()> damage;
        bool viewBuilt;
        const char* warning;
    } cases[] = {
        {"background entry failing its checksum",
         [&] { writeText(folder.data() + "/StreamingAssets/outpic$loadingbg.jpg.u", flipped); }, true,
         "the loading background cannot be read"},
        {"background entry that is no image",
         [&] {
             replacePackage("outpic$loadingbg.jpg.u",
                            {{"loadingBg", engine::EntryKind::Texture, "not a picture"}});
         },
         true, "the loading background cannot be read"},
        {"view template that is no JSON",
         [&] {
             replacePackage("ui$loadingview.u", {{"LoadingGo", engine::EntryKind::Template, "{\"name\": "}});
         },
         false, "the loading view cannot be built"},
        {"view template naming an unknown component",
         [&] {
             std::string unknown = view;
             unknown.replace(unknown.find("\"Canvas\""), 8, "\"NoSuchComponent\"");
             replacePackage("ui$loadingview.u", {{"LoadingGo", engine::EntryKind::Template, unknown}});
         },
         false, "the loading view cannot be built"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        boot(1280, 720);
        EXPECT_EQ(linesWith(c.warning), 1);
        EXPECT_EQ(GameObject::find("LoadingGo") != nullptr, c.viewBuilt);
        if (c.viewBuilt) {
            EXPECT_FALSE(background()->activeSelf()) << "the background stays hidden";
        }
        EXPECT_EQ(count("~~~~~~~~~initLua~~~~~~~"), 1);
        EXPECT_FALSE(LuaFramework::AppConst::PcLuaPath.empty()) << "the configuration step ran";
        EXPECT_TRUE(started()) << "the game started";
        EXPECT_FALSE(client.engine().application().quitRequested());
        EXPECT_TRUE(LuaFramework::BootState::stopReason().empty());
        client.stop();
        ClientBoot::resetShellState();
        // Undamaged again for the next case.
        for (const char* name : {"ui$loadingview.u", "outpic$loadingbg.jpg.u"}) {
            fs::copy_file(std::string(SHELL_BINARY_DIR) + "/data/game/StreamingAssets/" + name,
                          folder.data() + "/StreamingAssets/" + name, fs::copy_options::overwrite_existing);
        }
    }
}

TEST_F(DriverTest, TemplatesOfTheLoadingViewMayAttachTheActionDispatcher) {
    std::string view = shippedView();
    const std::string node = "\"name\": \"loadingView\",";
    view.insert(view.find(node) + node.size(),
                " \"components\": [ { \"type\": \"ActionEvetDispatcher\" } ],");
    replacePackage("ui$loadingview.u", {{"LoadingGo", engine::EntryKind::Template, view}});
    std::vector<std::string> actions;
    GameLib::hostLua::HostLuaDelegate::instance().setLuaToCSActionEventCallBack(
        [&](const std::string& text) { actions.push_back(text); });
    boot(1280, 720);
    ASSERT_NE(GameObject::find("LoadingGo"), nullptr);
    GameObject* loadingView = GameObject::find("loadingView");
    ASSERT_NE(loadingView, nullptr);
    frames(2);
    EXPECT_EQ(loadingView->sendMessage("ActionEvent", "door opened"), 1);
    EXPECT_EQ(GameObject::find("LoadingCanvas")->sendMessage("ActionEvent", "elsewhere"), 0);
    EXPECT_EQ(actions, (std::vector<std::string>{"door opened"}));
}

TEST_F(DriverTest, ABootThatCannotGoOnStopsForGoodWithOneLine) {
    // Without the binding layer's start-up script the runtime cannot start, and no restart helps.
    fs::remove(folder.data() + "/LuaFramework/ScriptLayer/ScriptStartup.lua");
    boot(1280, 720);
    EXPECT_FALSE(started());
    const std::string& reason = LuaFramework::BootState::stopReason();
    EXPECT_NE(reason.find("ScriptStartup.lua"), std::string::npos) << reason;
    EXPECT_TRUE(client.engine().application().quitRequested());
    EXPECT_EQ(client.engine().application().exitCode(), 1);
    int errors = 0;
    for (const auto& e : client.console().entries()) {
        // Counts exceptions as well, so the single error line, whose text equals the stop reason,
        // is the only trace of the failure.
        errors += e.type == engine::LogType::Error || e.type == engine::LogType::Exception;
        if (e.type == engine::LogType::Error) {
            EXPECT_EQ(e.message, reason);
        }
    }
    EXPECT_EQ(errors, 1);
    // The test steps on in spite of the quit request, to give a restart the chance to happen; the
    // line count then shows that none did.
    frames(3);
    EXPECT_EQ(count("~~~~~~~~~initLua~~~~~~~"), 1) << "no restart loop";
}

// Frames are counted only while the display is on, but time runs on. With the frame run by boot(),
// 90 frames take about 3 s, so the first sample is 1 frame in 3 s, or 0.33. The next 16 frames
// take about 0.53 s, enough for a new sample at the true 30.
TEST_F(DriverTest, TheFrameRateSampleCoversTheTimeSinceTheLastSample) {
    boot(1280, 720);
    frames(89);  // three seconds at 30 frames per second
    driver()->isShowFPS = true;
    frames(1);
    EXPECT_NEAR(driver()->fps, 1.0f / 3.0f, 0.02f) << "the first sample spans the time it was off";
    frames(16);
    EXPECT_NEAR(driver()->fps, 30.0f, 0.5f);
}

TEST_F(DriverTest, TheHubIsPumpedEveryFrameStepAndPause) {
    std::vector<std::string> calls;
    auto& hub = GameLib::hostLua::HostLuaDelegate::instance();
    hub.setLuaToCSTickCallBack([&](float dt) { calls.push_back("tick " + std::to_string(dt).substr(0, 5)); });
    hub.setLuaToCSLateCallBack([&](float) { calls.push_back("late"); });
    hub.setLuaToCSFixedCallBack(
        [&](float dt) { calls.push_back("fixed " + std::to_string(dt).substr(0, 4)); });
    hub.setLuaToCSAppPauseCallBack([&](bool p) { calls.push_back(p ? "pause" : "resume"); });
    boot(1280, 720);
    calls.clear();
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"fixed 0.02", "fixed 0.02", "tick 0.033", "late"}))
        << "1/30 s frames take one or two 0.02 s physics steps";
    calls.clear();
    client.engine().setPaused(true);
    client.engine().setPaused(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(DriverTest, AScreenshotWithoutACallbackIsStillTaken) {
    boot(320, 180);
    // Both arguments are empty. The flag stays set until a later frame has dealt with the request,
    // and the log must then show no error or exception from the absent callbacks.
    driver()->startScreenShot({}, {});
    EXPECT_TRUE(driver()->_isScreenShot);
    frames(2);
    EXPECT_FALSE(driver()->_isScreenShot);
    for (const auto& e : client.console().entries()) {
        EXPECT_NE(e.type, engine::LogType::Exception) << e.message;
        EXPECT_NE(e.type, engine::LogType::Error) << e.message;
    }
}

TEST_F(DriverTest, TheDownloadManagerIsMadeAtBootAndTickedEveryFrame) {
    writeText(folder.data() + "/StreamingAssets/gamelua/Game.lua",
              "ticks = 0\nfunction gameTick(dt) ticks = ticks + 1 end\nfunction Start() end\n");
    fs::create_directories(folder.root() + "/served");
    shelldev::HttpServerOptions options;
    options.root = folder.root() + "/served";
    shelldev::HttpServer server(options);
    server.start();
    boot(1280, 720);
    ASSERT_TRUE(started());
    const auto& m = driver()->fileLoaderManager;
    ASSERT_TRUE(m);
    // The package output folder as it was at boot: on a first boot the default one.
    EXPECT_EQ(m->localPath(), folder.save() + "/");
    EXPECT_EQ(m->getUncompressPath(), folder.save() + "/");

    auto& lua = *LuaFramework::LuaManager::instance->lua;
    lua.setGlobal("driver", driver());
    auto number = [&](const std::string& expression) {
        lua.doString("__n = " + expression, "read");
        return lua.globals().get("__n").toNumber().value_or(-1);
    };
    // Reported by the frames alone, into the package folder.
    lua.doString(
        "M = driver.fileLoaderManager\n"
        "M:DownloadFileThread('" +
            server.url("/f?size=10&trailer=1") + "', 'got.bin', function(t, s) state = s end, nil, true)",
        "test");
    for (int i = 0; i < 20000 && number("state or 0") == 0; ++i) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(number("state or 0"), 1);
    EXPECT_TRUE(fs::exists(folder.save() + "/got.bin"));

    // A web load's callback that raises ends that frame's pass before gameTick, that frame only.
    writeText(folder.root() + "/a.txt", "A");
    lua.doString("M:loadRemoteText('file://" + folder.root() +
                     "/a.txt', function() error('load callback broke') end, "
                     "nil, 1)",
                 "test");
    int brokenFrames = 0;
    for (int i = 0; i < 20000 && brokenFrames == 0; ++i) {
        const double before = number("ticks");
        frames(1);
        if (linesWith("load callback broke") > 0) {
            ++brokenFrames;
            EXPECT_EQ(number("ticks"), before) << "gameTick skipped in that frame";
        } else {
            EXPECT_EQ(number("ticks"), before + 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(brokenFrames, 1);
    const double before = number("ticks");
    frames(2);
    EXPECT_EQ(number("ticks"), before + 2) << "the next frames run whole";
    EXPECT_EQ(linesWith("load callback broke"), 1) << "not delivered again";
}

}  // namespace
}  // namespace shelltest
