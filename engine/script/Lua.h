#pragma once

// The one place that includes the Lua 5.1 C API; the build picks LuaJIT or PUC Lua.
#include <lua.hpp>
