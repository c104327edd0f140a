#pragma once

namespace engine::script {
class ScriptState;
}

namespace LuaFramework {

// Registers the shell's classes into a new Lua state: registerShellClasses, which a host that
// links shell_register passes to the boot or to the LuaManager it makes. Apart from
// LuaManager.h so that logic headers carry it without the Lua API.
using ShellClassRegistration = void (*)(engine::script::ScriptState&);

}  // namespace LuaFramework
