// Runs a Lua test script in a state of the build's own runtime with protobuf.c preloaded,
// so the sanitizer builds see the module's C code at work:
//   pbc_lua_runner SCRIPT ARGS...   (the script gets ARGS as arg[1..])
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdio>

#include "protobuf_c.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pbc_lua_runner SCRIPT ARGS...\n");
        return 2;
    }
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_protobuf_c);
    lua_setfield(L, -2, "protobuf.c");
    lua_pop(L, 2);
    lua_newtable(L);
    for (int i = 1; i < argc; ++i) {
        lua_pushstring(L, argv[i]);
        lua_rawseti(L, -2, i - 1);
    }
    lua_setglobal(L, "arg");
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    int rc = luaL_loadfile(L, argv[1]) || lua_pcall(L, 0, 0, -2);
    if (rc) std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    lua_close(L);
    return rc ? 1 : 0;
}
