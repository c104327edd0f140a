#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/platform/JavaBridge.h"
#include "shell/boot/AppConst.h"
#include "shell/boot/GameManager.h"
#include "shell/script/LuaManager.h"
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
    void boot(const std::string& version) {
        engine::JavaPlayerClass::setCurrentActivity(std::make_shared<engine::FunctionActivity>(
            [version](int code, const std::string&) -> std::optional<std::string> {
                if (code == 4) return version;
                return std::nullopt;
            }));
        engine::EngineOptions o;
        o.platform = engine::PlatformKind::Android;
        o.dataFolder = std::string(SHELL_BINARY_DIR) + "/data/game.apk";
        o.persistentFolder = folder.save();
        o.screenWidth = 640;
        o.screenHeight = 360;
        o.workerThreads = 2;
        client.start(o);
    }
    bool started() const { return LuaManager::instance && LuaManager::instance->isLoadGameLua; }
    // Frames until the runtime has started, at most `limit`.
    int framesUntilStarted(int limit) {
        int n = 0;
        for (; !started() && n < limit; ++n) client.frames(1);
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
    for (const auto& file : GameManager::luaFileList) EXPECT_TRUE(fs::exists(versionFolder("1_0_1") + file)) << file;
}

TEST_F(AndroidBootTest, ShellLinesLandInTheDaysLogFile) {
    boot("1.0.0");
    framesUntilStarted(100);
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(folder.save() + "/Log")) logs.push_back(entry.path().filename());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("log_", 0), 0u);
    EXPECT_NE(logs[0].find("_1.log"), std::string::npos);
    std::string text = readText(folder.save() + "/Log/" + logs[0]);
    EXPECT_NE(text.find("==== sdkVer=1.0.0,version=1.0.0"), std::string::npos) << text;
    EXPECT_NE(text.find("[INFO]"), std::string::npos) << text;
}

}  // namespace
}  // namespace shelltest
