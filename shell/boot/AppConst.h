#pragma once

#include <string>
#include <string_view>

namespace LuaFramework {

// The application's fixed names, the desktop configuration values and the two package roots:
// the read-only folder shipped with the application (package in path) and the writable folder
// that Lua files and downloads are extracted into (package out path, one per version).
// Static state of the main thread; folder values end with "/".
class AppConst {
public:
    static constexpr bool LuaByteMode = false;
    static constexpr int GameFrameRate = 30;
    static constexpr std::string_view AppName = "LuaFramework";
    static constexpr std::string_view LuaTempDir = "luaTemp/";
    // The extension the engine's asset packages carry ("/ui$loadingview.u").
    static constexpr std::string_view ExtName = ".u";
    static constexpr std::string_view AssetDir = "StreamingAssets";

    // Replaced by the platform SDK's answer during the boot; scripts may set it.
    static inline std::string Version = "1.0";
    // Desktop configuration; read by scripts only.
    static inline std::string PcLuaPath;
    static inline std::string PcResPath;
    static inline std::string PcLuaFramework;

    // Application data folder + "/LuaFramework".
    static std::string FrameworkRoot();
    // 3 on a mobile platform, 2 everywhere else (readers take 1 and 2 as desktop).
    static int PlayerMode();
    // Version with every "." replaced by "_": the name of the per-version folder.
    static std::string VersionFolderName();

    // Fixes both roots for the running platform once Version is final.
    static void InitPackagePath();
    static const std::string& GetPackageOutPath();
    static const std::string& GetPackageInPath();

    // Back to the values before boot, for tests and a host that boots a fresh engine in the same
    // process. A restart of the boot keeps the state and does not call this.
    static void ResetStaticState();

private:
    // Before InitPackagePath the roots hold the current engine's defaults, taken at first use.
    static void ensureDefaults();

    static inline bool defaultsTaken_ = false;
    static inline std::string _packageOutPath;
    static inline std::string _packageInPath;
};

}  // namespace LuaFramework
