#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/platform/JavaBridge.h"
#include "shell/boot/AppConst.h"
#include "shell/boot/BootState.h"
#include "shell/boot/GameManager.h"
#include "shell/script/LuaManager.h"
#include "tests/engine/net/TestPackage.h"
#include "tests/shell/boot/ClientBoot.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;
using LuaFramework::GameManager;
using LuaFramework::LuaManager;

// Boots the example game's application package on the android platform kind, with an
// SDK activity that answers the version question with `version`.
class AndroidBootTest : public ::testing::Test {
protected:
    ~AndroidBootTest() override {
        client.stop();
        engine::JavaPlayerClass::setCurrentActivity(nullptr);
    }
    void boot(const std::string& version,
              const std::string& apk = std::string(SHELL_BINARY_DIR) + "/data/game.apk") {
        engine::JavaPlayerClass::setCurrentActivity(std::make_shared<engine::FunctionActivity>(
            [version](int code, const std::string&) -> std::optional<std::string> {
                if (code == 4) return version;
                return std::nullopt;
            }));
        engine::EngineOptions o;
        o.platform = engine::PlatformKind::Android;
        o.dataFolder = apk;
        o.persistentFolder = folder.save();
        o.screenWidth = 640;
        o.screenHeight = 360;
        o.workerThreads = 2;
        client.start(o);
    }
    bool started() const { return LuaManager::instance && LuaManager::instance->isLoadGameLua; }
    // Frames until the runtime has started, at most `limit`.
    // Frames run until the runtime has started: `minimum` frames, then more for up to ten seconds,
    // since the extraction runs on workers at their own pace, not the frames'.
    int framesUntilStarted(int minimum) {
        return framesUntil(minimum, [this] { return started(); });
    }
    // The same, until the runtime has started or the boot has stopped.
    void framesUntilSettled(int minimum) {
        framesUntil(minimum, [this] { return started() || client.engine().application().quitRequested(); });
    }
    template <class Done>
    int framesUntil(int minimum, Done done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int n = 0;
        for (; !done() && (n < minimum || std::chrono::steady_clock::now() < deadline); ++n) {
            client.frames(1);
            if (n >= minimum) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return n;
    }
    std::vector<std::string> extracted() {
        std::vector<std::string> names;
        for (const auto& e : client.console().entries()) {
            if (e.message.find("解包lua文件:") == std::string::npos) continue;
            names.push_back(e.message.substr(e.message.rfind('/') + 1));
        }
        return names;
    }
    std::string versionFolder(const std::string& name) { return folder.save() + "/" + name + "/gamelua/"; }
    void fillVersionFolder(const std::string& name) {
        fs::create_directories(versionFolder(name));
        for (const auto& file : GameManager::luaFileList) {
            fs::copy_file(std::string(SHELL_BINARY_DIR) + "/data/game/StreamingAssets/gamelua/" + file,
                          versionFolder(name) + file, fs::copy_options::overwrite_existing);
        }
    }

    // The example game's application package, rebuilt with `changes` applied to its
    // start-up files (name to new content; absent: left out of the package). Entries are
    // stored, so a changed byte in the file is a changed byte of the entry.
    std::string apkWith(const std::map<std::string, std::optional<std::string>>& changes) {
        const std::string streaming = std::string(SHELL_BINARY_DIR) + "/data/game/StreamingAssets/";
        std::vector<engine::test::ZipEntry> entries;
        for (const auto& file : GameManager::luaFileList) {
            auto change = changes.find(file);
            if (change != changes.end() && !change->second) continue;
            std::string text =
                change != changes.end() ? *change->second : readText(streaming + "gamelua/" + file);
            entries.push_back({"assets/gamelua/" + file, engine::test::bytesOf(text), false});
        }
        const std::string path = folder.root() + "/changed.apk";
        engine::test::writeZip(path, entries, {"assets/", "assets/gamelua/"});
        return path;
    }
    // Flips the first byte of `marker` inside the file: an entry whose data fails its check.
    static void damage(const std::string& path, const std::string& marker) {
        std::string bytes = readText(path);
        size_t at = bytes.find(marker);
        ASSERT_NE(at, std::string::npos);
        bytes[at] ^= 0x5a;
        writeText(path, bytes);
    }
    std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const auto& e : client.console().entries()) {
            if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception)
                out.push_back(e.message);
        }
        return out;
    }

    TempFolder folder;
    ClientBoot client;
};

TEST_F(AndroidBootTest, AllSevenFilesPresentStartsTheRuntimeInTheSameFrame) {
    fillVersionFolder("1_0_0");
    boot("1.0.0");
    EXPECT_TRUE(started()) << "started in the boot frame";
    EXPECT_TRUE(extracted().empty());
    EXPECT_EQ(LuaFramework::AppConst::Version, "1.0.0");
}

TEST_F(AndroidBootTest, OneMissingFileReextractsAllSevenInOrderOverSevenFrames) {
    fillVersionFolder("1_0_0");
    fs::remove(versionFolder("1_0_0") + "LoadingView.lua");
    boot("1.0.0");
    EXPECT_FALSE(started());
    int frames = framesUntilStarted(100);
    EXPECT_TRUE(started());
    EXPECT_GE(frames, 7) << "one file per frame at least";
    EXPECT_EQ(extracted(), GameManager::luaFileList);
    EXPECT_TRUE(fs::exists(versionFolder("1_0_0") + "LoadingView.lua"));
}

TEST_F(AndroidBootTest, ANewVersionExtractsIntoANewFolder) {
    fillVersionFolder("1_0_0");
    boot("1.0.1");
    framesUntilStarted(100);
    EXPECT_TRUE(started());
    EXPECT_EQ(extracted().size(), 7u);
    for (const auto& file : GameManager::luaFileList)
        EXPECT_TRUE(fs::exists(versionFolder("1_0_1") + file)) << file;
}

TEST_F(AndroidBootTest, ShellLinesLandInTheDaysLogFile) {
    boot("1.0.0");
    framesUntilStarted(100);
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(folder.save() + "/Log"))
        logs.push_back(entry.path().filename());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("log_", 0), 0u);
    EXPECT_NE(logs[0].find("_1.log"), std::string::npos);
    std::string text = readText(folder.save() + "/Log/" + logs[0]);
    EXPECT_NE(text.find("==== sdkVer=1.0.0,version=1.0.0"), std::string::npos) << text;
    EXPECT_NE(text.find("[INFO]"), std::string::npos) << text;
}

TEST_F(AndroidBootTest, AStartupFileThePackageCannotDeliverStopsTheBootAndIsNotWritten) {
    struct Case {
        const char* what;
        bool missing;  // else damaged
    } cases[] = {{"missing entry", true}, {"damaged entry", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An old copy of the file is in the version folder, and another file is missing, so
        // all seven are extracted again.
        fillVersionFolder("1_0_0");
        fs::remove(versionFolder("1_0_0") + "LoadingView.lua");
        const std::string marker = "-- the damaged config\n";
        std::string apk = c.missing ? apkWith({{"GameConfig.lua", std::nullopt}})
                                    : apkWith({{"GameConfig.lua", marker + "GameConfig = {}\n"}});
        if (!c.missing) damage(apk, marker);
        boot("1.0.0", apk);
        framesUntilSettled(1000);
        EXPECT_FALSE(started());
        EXPECT_EQ(extracted(),
                  (std::vector<std::string>{GameManager::luaFileList[0], "Game.lua", "GameConfig.lua"}))
            << "the boot stops at the file";
        std::vector<std::string> lines = errors();
        ASSERT_EQ(lines.size(), 1u) << "one clear line";
        EXPECT_NE(lines[0].find("GameConfig.lua cannot be read from the application package"),
                  std::string::npos)
            << lines[0];
        EXPECT_NE(LuaFramework::BootState::stopReason().find("GameConfig.lua"), std::string::npos);
        EXPECT_EQ(client.engine().application().exitCode(), 1);
        EXPECT_TRUE(client.engine().application().quitRequested());
        EXPECT_FALSE(fs::exists(versionFolder("1_0_0") + "GameConfig.lua"))
            << "nothing that a later boot would take for extracted";

        // A later boot with a sound package extracts it, since it is missing.
        client.stop();
        ClientBoot::resetShellState();
        boot("1.0.0");
        framesUntilSettled(1000);
        EXPECT_TRUE(started());
        EXPECT_EQ(
            readText(versionFolder("1_0_0") + "GameConfig.lua"),
            readText(std::string(SHELL_BINARY_DIR) + "/data/game/StreamingAssets/gamelua/GameConfig.lua"));
        client.stop();
        ClientBoot::resetShellState();
        fs::remove_all(folder.save() + "/1_0_0");
    }
}

}  // namespace
}  // namespace shelltest
