/*
 * Checks the static paths and constants that the shell's boot code shares. The package paths come
 * from the current engine's folders and platform kind, are held in static state once taken, and
 * change only through InitPackagePath or a reset. The tests therefore reset that state whenever
 * they switch to another engine and expect a first boot.
 */
#include <gtest/gtest.h>

#include "BootFixture.h"

namespace shelltest {
namespace {

using engine::PlatformKind;
using LuaFramework::AppConst;

// Runs without an engine: these values need none, and the local guard resets the static state
// before and after.
TEST(AppConstValues, ConstantsAndValuesBeforeBoot) {
    FreshBootState fresh;
    EXPECT_FALSE(AppConst::LuaByteMode);
    EXPECT_EQ(AppConst::GameFrameRate, 30);
    EXPECT_EQ(AppConst::AppName, "LuaFramework");
    EXPECT_EQ(AppConst::LuaTempDir, "luaTemp/");
    EXPECT_EQ(AppConst::ExtName, ".u");
    EXPECT_EQ(AppConst::AssetDir, "StreamingAssets");
    EXPECT_EQ(AppConst::Version, "1.0");
    // The folder name is the version with its dots turned into underscores, so 1.0 gives 1_0.
    EXPECT_EQ(AppConst::VersionFolderName(), "1_0");
    EXPECT_EQ(AppConst::PcLuaPath, "");
    EXPECT_EQ(AppConst::PcResPath, "");
    EXPECT_EQ(AppConst::PcLuaFramework, "");
}

class AppConstTest : public BootTest {};

TEST_F(AppConstTest, PackageRootsPerPlatformKind) {
    struct Case {
        PlatformKind kind;
        int playerMode;
        std::string outAfterInit, in;
    } cases[] = {
        {PlatformKind::Desktop, 2, folder.data() + "/StreamingAssets/", folder.data() + "/StreamingAssets/"},
        {PlatformKind::Editor, 2, folder.data() + "/StreamingAssets/", folder.data() + "/StreamingAssets/"},
        {PlatformKind::MacosEditor, 2, folder.data() + "/StreamingAssets/",
         folder.data() + "/StreamingAssets/"},
        {PlatformKind::Android, 3, folder.save() + "/2_3_1/", "jar:file://" + folder.data() + "!/assets/"},
        {PlatformKind::Ios, 3, folder.save() + "/2_3_1/", folder.data() + "/Raw/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::platformKindName(c.kind));
        // Also resets the static state, so the version and output path set by the previous case
        // don't leak into this one.
        useEngine(c.kind);
        EXPECT_EQ(AppConst::PlayerMode(), c.playerMode);
        EXPECT_EQ(AppConst::FrameworkRoot(), folder.data() + "/LuaFramework");
        // Before InitPackagePath: the persistent folder, as the download manager first sees it.
        EXPECT_EQ(AppConst::GetPackageOutPath(), folder.save() + "/");
        EXPECT_EQ(AppConst::GetPackageInPath(), c.in);
        // Must be set before InitPackagePath, which builds the phones' output folder from it:
        // 2.3.1 gives save/2_3_1/. Desktop and editor kinds move to StreamingAssets instead,
        // whatever the version.
        AppConst::Version = "2.3.1";
        AppConst::InitPackagePath();
        EXPECT_EQ(AppConst::GetPackageOutPath(), c.outAfterInit);
        EXPECT_EQ(AppConst::GetPackageInPath(), c.in);
    }
}

TEST_F(AppConstTest, DefaultsAreTakenOnceAndResetForAFreshBoot) {
    // This first call is what fixes the default, taken from the fixture's engine; the checks below
    // rely on it.
    EXPECT_EQ(AppConst::GetPackageOutPath(), folder.save() + "/");
    AppConst::Version = "9.9";
    AppConst::PcLuaPath = "/lua/";
    auto options = engineOptions(folder, PlatformKind::Android);
    options.persistentFolder = folder.root() + "/elsewhere";
    {
        // A second engine beside the fixture's one. Its folder shows up only after the reset, when
        // the default is taken again.
        engine::Engine other(options);
        EXPECT_EQ(AppConst::GetPackageOutPath(), folder.save() + "/") << "a value before boot is kept";
        AppConst::ResetStaticState();
        EXPECT_EQ(AppConst::Version, "1.0");
        EXPECT_EQ(AppConst::PcLuaPath, "");
        EXPECT_EQ(AppConst::GetPackageOutPath(), folder.root() + "/elsewhere/");
    }
}

}  // namespace
}  // namespace shelltest
