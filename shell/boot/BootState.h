#pragma once

#include <memory>
#include <string>

namespace engine {
class AssetPackage;
class GameObject;
}  // namespace engine

namespace LuaFramework {

// What one boot leaves for the next in the same process: the loading view it
// made and the two shipped packages, which stay open as the engine keeps them;
// and, when a boot cannot go on, why it stopped.
class BootState {
public:
    // A restart: an active "LoadingGo" exists, or the one an earlier boot made is
    // still there though scripts hid it (its package cannot be opened twice, so
    // the boot must not try to build it again).
    static bool isRestart();
    static void rememberLoadingView(engine::GameObject* view);

    // The package at `path`, opened on first use and kept; null (with one console
    // line) when it cannot be opened.
    static std::shared_ptr<engine::AssetPackage> loadingViewPackage(const std::string& path);
    static std::shared_ptr<engine::AssetPackage> backgroundPackage(const std::string& path);

    // The boot cannot go on, and a restart would fail the same way: writes `reason`
    // as one error line (through Util.LogError, so phones keep it in the game log),
    // remembers it, and asks the application to quit with exit code 1. Only the
    // first stop counts; later ones are logged but keep the first reason.
    static void stopForGood(const std::string& reason);
    // Empty while no boot has stopped for good.
    static const std::string& stopReason();

    // A fresh process: forgets the view and the stop, and unloads the packages.
    static void Reset();
};

}  // namespace LuaFramework
