/*
 * Checks the folders and URLs that Util gives for each platform kind, how it reads a file, what
 * its runtime file check answers and how it supplies a camera's pipeline data. Paths are kept from
 * their first use, so a test has to choose the platform with useEngine and set AppConst::Version
 * before it asks for one. The camera test does without the fixture and runs an engine of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BootFixture.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/pipeline/AdditionalCameraData.h"

namespace shelltest {
namespace {

using engine::PlatformKind;
using LuaFramework::AppConst;
using LuaFramework::Util;

class UtilPathsTest : public BootTest {};

TEST_F(UtilPathsTest, PathsPerPlatformKind) {
    // In both editors the relative path starts from the process's working directory, while the
    // other two come from the fixture's folders. That is why the test needs both.
    std::string cwd = std::filesystem::current_path().string();
    std::string data = folder.data(), save = folder.save();
    struct Case {
        PlatformKind kind;
        std::string dataPath, relative, content;
    } cases[] = {
        {PlatformKind::Desktop, data + "/StreamingAssets/", "file://" + data + "/StreamingAssets/",
         data + "/StreamingAssets/"},
        {PlatformKind::Editor, data + "/StreamingAssets/", "file://" + cwd + "/Assets/StreamingAssets/",
         data + "/StreamingAssets/"},
        // The macOS editor keeps its versioned folder beside the data folder.
        {PlatformKind::MacosEditor, folder.root() + "/2_3_1/", "file://" + cwd + "/Assets/StreamingAssets/",
         data + "/StreamingAssets/"},
        {PlatformKind::Android, save + "/2_3_1/", "file:///" + save + "/2_3_1/",
         "jar:file://" + data + "!/assets/"},
        {PlatformKind::Ios, save + "/2_3_1/", "file:///" + save + "/2_3_1/", data + "/Raw/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::platformKindName(c.kind));
        // Since paths are kept once read, this switch must also leave none over from the case
        // before; otherwise the second case would still see the first one's folders.
        useEngine(c.kind);
        // Set before any path is read, because the versioned folders are named after it, with dots
        // turned into underscores: 2.3.1 gives 2_3_1.
        AppConst::Version = "2.3.1";
        AppConst::InitPackagePath();
        EXPECT_EQ(Util::DataPath(), c.dataPath);
        EXPECT_EQ(Util::GetRelativePath(), c.relative);
        EXPECT_EQ(Util::AppContentPath(), c.content);
        if (engine().application().isMobilePlatform()) {
            EXPECT_EQ(Util::DataPath(), AppConst::GetPackageOutPath()) << "one folder on phones";
        }
    }
}

TEST_F(UtilPathsTest, PathsAreKeptFromTheirFirstUse) {
    useEngine(PlatformKind::Android);
    EXPECT_EQ(Util::DataPath(), folder.save() + "/1_0/");
    EXPECT_EQ(Util::GetRelativePath(), "file:///" + folder.save() + "/1_0/");
    AppConst::Version = "2.0";
    EXPECT_EQ(Util::DataPath(), folder.save() + "/1_0/") << "read before the version settled: stays";
    EXPECT_EQ(Util::GetRelativePath(), "file:///" + folder.save() + "/1_0/");
    // Forgetting the kept paths is what lets the new version through: the same call that gave 1_0
    // a moment ago now gives 2_0.
    Util::ResetStaticState();
    EXPECT_EQ(Util::DataPath(), folder.save() + "/2_0/");
}

TEST_F(UtilPathsTest, FileTextIsTheWholeFile) {
    // The zero is appended as a char because a literal would end there when converted to a string.
    // Together with the mixed line ends and the non-ASCII text it shows that nothing is translated
    // or cut off.
    std::string text = std::string("解包lua文件:a>>b\n\r\nline") + '\0' + "after zero";
    writeText(folder.root() + "/t.txt", text);
    EXPECT_EQ(Util::GetFileText(folder.root() + "/t.txt"), text);
    EXPECT_THROW(Util::GetFileText(folder.root() + "/missing.txt"), std::runtime_error);
}

// The steps build on each other: each one adds just what the previous answer lacked, so -1 turns
// into -2 and then 0. Reordering them changes the expected codes.
TEST_F(UtilPathsTest, RuntimeFileCheckInTheEditor) {
    EXPECT_EQ(Util::CheckRuntimeFile(), 0) << "outside the editor";
    useEngine(PlatformKind::Editor);
    std::string assets = folder.data() + "/StreamingAssets/";
    std::string bindings = AppConst::FrameworkRoot() + std::string(Util::BindingSourceDir);
    EXPECT_EQ(Util::CheckRuntimeFile(), -1) << "empty";
    writeText(assets + "other.txt", "x");
    EXPECT_EQ(Util::CheckRuntimeFile(), -1) << "no files.txt";
    // An empty files.txt is enough to pass the first check, so it is the file's presence that
    // counts and not its content. The same holds for the empty Wrap.cpp below.
    writeText(assets + "files.txt", "");
    EXPECT_EQ(Util::CheckRuntimeFile(), -2) << "no binding sources";
    std::filesystem::create_directories(bindings);
    EXPECT_EQ(Util::CheckRuntimeFile(), -2) << "empty binding sources";
    writeText(bindings + "/Wrap.cpp", "");
    EXPECT_EQ(Util::CheckRuntimeFile(), 0);
    // The binding sources are still there, so this -1 comes from the asset folder alone, and a
    // missing folder is answered like an empty one instead of throwing.
    std::filesystem::remove_all(assets);
    EXPECT_EQ(Util::CheckRuntimeFile(), -1) << "missing";
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST(UtilCamera, PipelineCameraDataIsMadeWhenAbsentAndKept) {
    engine::EngineOptions o = engine::EngineOptions::manual(1);
    // The engine has to exist before the object, since GameObject::create is static and is not
    // told which engine to use.
    engine::Engine e(o);
    auto* camera = engine::GameObject::create("cam")->addComponent<engine::Camera>();
    auto* data = LuaFramework::Util::GetPipelineCameraData(*camera);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(LuaFramework::Util::GetPipelineCameraData(*camera), data);
}

}  // namespace
}  // namespace shelltest
