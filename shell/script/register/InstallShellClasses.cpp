// Built as object code into every program that links the registration library, so
// this runs before main: every runtime manager then registers the shell's classes.
#include "shell/script/LuaManager.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {
namespace {

const bool installed = (LuaManager::shellClasses = &registerShellClasses, true);

}  // namespace
}  // namespace LuaFramework
