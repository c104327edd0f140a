/*
 * Finds the shader package in the executable's own folder, so the working directory normally does
 * not matter, and loads it into the engine's shader library. A failed load is logged and the
 * player carries on.
 */
#include "player/BuiltinShaders.h"

#include <filesystem>

#include "engine/assets/AssetPackage.h"
#include "engine/core/Engine.h"
#include "engine/gfx/ShaderLibrary.h"

namespace player {

std::string builtinShaderPackagePath() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the current folder is used instead of throwing.
    std::filesystem::path folder = ec ? std::filesystem::current_path(ec) : exe.parent_path();
    return (folder / "BuiltinShaders.pak").string();
}

void loadBuiltinShaders(engine::Engine& engine) {
    std::string path = builtinShaderPackagePath();
    engine::PackageLoad load =
        engine::AssetPackage::loadFromFile(path, &engine.services().get<engine::ShaderLibrary>());
    if (!load) {
        engine.log().warning("the built-in shaders are missing (" + load.error + "); shaders draw as errors");
        return;
    }
    // Loading registered them; the shaders stay when the file is let go.
    load->unload();
}

}  // namespace player
