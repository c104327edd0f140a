#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "engine/script/ScriptState.h"
#include "shell/boot/StartupFiles.h"
#include "shell/script/ClassRegistration.h"

namespace LuaFramework {

// The script bootstrap: asks the SDK for the version, fixes the package folders,
// extracts the start-up Lua files on phones, then starts the script runtime.
class GameManager : public engine::Behaviour {
public:
    GameManager() = default;
    // The runtime manager it starts registers the shell's classes through `shellClasses`.
    explicit GameManager(ShellClassRegistration shellClasses) : shellClasses_(shellClasses) {}
    const char* typeName() const override { return "GameManager"; }

    // The start-up files, in extraction order: the binding layer's start-up script first.
    static inline const std::vector<std::string>& luaFileList = startupLuaFiles;

    int _extractIndex = 0;

    void Init();
    void CheckExtractResource();
    engine::Routine OnExtractResource(int index);
    // The single hand-over point to the runtime manager.
    void OnResourceInited();

protected:
    void awake() override { Init(); }

private:
    ShellClassRegistration shellClasses_ = nullptr;
};

}  // namespace LuaFramework
