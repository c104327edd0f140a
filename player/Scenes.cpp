/*
 * Tells the engine which scenes the player adds and picks the name of the one to start with. The
 * choice rests on whether the data folder holds start.u. For such a folder buildStartScene later
 * opens that same file as an asset package and instantiates its templates; a package that does not
 * load, or that has no template, ends in a StartupError.
 */
#include "player/Scenes.h"

#include <filesystem>
#include <memory>

#include "engine/assets/AssetPackage.h"
#include "engine/assets/ComponentFactoryRegistry.h"
#include "engine/assets/Instantiate.h"
#include "engine/core/Engine.h"
#include "engine/gfx/Sprite.h"
#include "shell/boot/BootScenes.h"
#include "shell/boot/SceneComponents.h"
#include "shell/res/DownloadTest.h"
#include "shell/script/register/ShellBindings.h"

namespace player {

namespace {

// Instantiates every object template of the start package as a root object.
void buildStartScene(engine::Engine& engine) {
    const std::string path = engine.application().streamingAssetsPath() + "/start.u";
    auto load = engine::AssetPackage::loadFromFile(path);
    if (!load) throw StartupError("cannot start: " + load.error);
    std::shared_ptr<engine::AssetPackage> package = load.package;

    engine::ComponentFactoryRegistry registry;
    // The lambda holds its own shared_ptr, so the package object lives as long as the look-up
    // does. A name without a texture gives a null sprite.
    LuaFramework::registerSceneComponents(registry, [package](const std::string& name) -> engine::SpritePtr {
        engine::TexturePtr texture = package->loadTexture(name);
        return texture ? std::make_shared<engine::Sprite>(texture, engine::Vec2{0.5f, 0.5f}, name) : nullptr;
    });
    // Counts templates only: a package with nothing but other entries is a start-up failure too.
    int built = 0;
    for (const auto& entry : package->entries()) {
        if (entry.kind != engine::EntryKind::Template) continue;
        engine::instantiate(*package->loadTemplate(entry.name), registry);
        ++built;
    }
    package->unload();
    if (built == 0) throw StartupError("cannot start: " + path + " holds no object template");
}

}  // namespace

void registerScenes(engine::Engine& engine) {
    LuaFramework::registerBootScenes(engine, &LuaFramework::registerShellClasses);
    engine.scenes().registerScene("StartScene", buildStartScene);
    registerDownloadTestScene(engine);
}

std::string startSceneName(engine::Engine& engine) {
    std::error_code ec;
    const std::string& streaming = engine.application().streamingAssetsPath();
    // An error during the look-up counts as no start.u and so selects InitScene.
    bool templateScene = std::filesystem::is_regular_file(streaming + "/start.u", ec);
    return templateScene ? "StartScene" : "InitScene";
}

}  // namespace player
