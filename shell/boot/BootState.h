#pragma once

#include <memory>
#include <string>

namespace engine {
class AssetPackage;
class GameObject;
}  // namespace engine

namespace LuaFramework {

// What one boot leaves for the next in the same process: the loading view it
// made and the two shipped packages, which stay open as the engine keeps them.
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

    // A fresh process: forgets the view and unloads the packages.
    static void Reset();
};

}  // namespace LuaFramework
