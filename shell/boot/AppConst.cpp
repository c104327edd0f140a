/*
 * Computes the framework's folders from the running engine's application paths. The two package
 * roots are shared static state, filled either by InitPackagePath() or, if a getter is called
 * first, by ensureDefaults().
 */
#include "shell/boot/AppConst.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace LuaFramework {

namespace {
const engine::Application& application() {
    return engine::Engine::current().application();
}
}  // namespace

std::string AppConst::FrameworkRoot() {
    return application().dataPath() + "/LuaFramework";
}

int AppConst::PlayerMode() {
    return application().isMobilePlatform() ? 3 : 2;
}

std::string AppConst::VersionFolderName() {
    std::string name = Version;
    std::ranges::replace(name, '.', '_');
    return name;
}

void AppConst::ensureDefaults() {
    if (defaultsTaken_) return;
    const auto& app = application();
    // Unlike the mobile path of InitPackagePath(), this default has no version folder.
    _packageOutPath = app.persistentDataPath() + "/";
    _packageInPath = app.streamingAssetsPath() + "/";
    defaultsTaken_ = true;
}

void AppConst::InitPackagePath() {
    const auto& app = application();
    if (app.isMobilePlatform()) {
        // Version "1.0" gives a folder "1_0". The path is fixed here, so a later change of Version
        // has no effect until this runs again.
        _packageOutPath = app.persistentDataPath() + "/" + VersionFolderName() + "/";
    } else {
        _packageOutPath = app.dataPath() + "/StreamingAssets/";
    }
    _packageInPath = app.streamingAssetsPath() + "/";
    // Keeps the getters from replacing these roots with the defaults.
    defaultsTaken_ = true;
}

const std::string& AppConst::GetPackageOutPath() {
    ensureDefaults();
    return _packageOutPath;
}

const std::string& AppConst::GetPackageInPath() {
    ensureDefaults();
    return _packageInPath;
}

void AppConst::ResetStaticState() {
    Version = "1.0";
    PcLuaPath.clear();
    PcResPath.clear();
    PcLuaFramework.clear();
    _packageOutPath.clear();
    _packageInPath.clear();
    defaultsTaken_ = false;
}

}  // namespace LuaFramework
