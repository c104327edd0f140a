// A shell class with callback fields keeps its script references without the Lua API: its
// header compiles without any Lua header.
#include "shell/boot/Driver.h"

#if defined(lua_h) || defined(LUA_VERSION) || defined(LUA_REGISTRYINDEX)
#error "a shell header with script callbacks pulled in the Lua headers"
#endif
