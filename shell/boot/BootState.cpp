/*
 * Holds the state that outlives a single boot in one function-local static, created at first use.
 * The package getters share openKept, which fills a slot once and then hands out the same package.
 * stopForGood and Reset work on that same state, so Reset clears everything together.
 */
#include "shell/boot/BootState.h"

#include "engine/assets/AssetPackage.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "shell/boot/Util.h"

namespace LuaFramework {

namespace {

struct State {
    engine::Ref<engine::GameObject> loadingView;
    std::shared_ptr<engine::AssetPackage> loadingViewPackage;
    std::shared_ptr<engine::AssetPackage> backgroundPackage;
    std::string stopReason;
};

State& state() {
    static State s;
    return s;
}

// The path counts only when the slot is empty or its package was unloaded. A failed load leaves
// the slot as it was, so the next call tries again.
std::shared_ptr<engine::AssetPackage> openKept(std::shared_ptr<engine::AssetPackage>& held,
                                               const std::string& path) {
    if (held && held->isLoaded()) return held;
    engine::PackageLoad load = engine::AssetPackage::loadFromFile(path);
    if (!load) {
        engine::Engine::current().log().warning(load.error);
        return nullptr;
    }
    held = load.package;
    return held;
}

}  // namespace

bool BootState::isRestart() {
    return engine::GameObject::find("LoadingGo") || state().loadingView;
}

void BootState::rememberLoadingView(engine::GameObject* view) {
    state().loadingView = view;
}

std::shared_ptr<engine::AssetPackage> BootState::loadingViewPackage(const std::string& path) {
    return openKept(state().loadingViewPackage, path);
}

std::shared_ptr<engine::AssetPackage> BootState::backgroundPackage(const std::string& path) {
    return openKept(state().backgroundPackage, path);
}

void BootState::stopForGood(const std::string& reason) {
    Util::LogError(reason);
    if (state().stopReason.empty()) state().stopReason = reason;
    engine::Engine::current().application().quit(1);
}

// The reference leads into the static state, so Reset changes the text behind it; copy it to keep
// it.
const std::string& BootState::stopReason() {
    return state().stopReason;
}

void BootState::Reset() {
    State& s = state();
    // Unloaded explicitly, because clearing the shared pointers does not destroy a package that
    // someone else still holds.
    if (s.loadingViewPackage) s.loadingViewPackage->unload();
    if (s.backgroundPackage) s.backgroundPackage->unload();
    s = State{};
}

}  // namespace LuaFramework
