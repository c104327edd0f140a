// Runs a Lua test script of our C modules in a state of the build's own runtime, with every
// module linked in and preloaded, so that the sanitizer builds check their C code too:
//   luamods_lua_runner SCRIPT ARGS...   (the script gets ARGS as arg[1..])
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdio>

#include "luamods/pb/pb.h"
#include "luamods/pbc/protobuf_c.h"
#include "luamods/sproto/sproto_core.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: luamods_lua_runner SCRIPT ARGS...\n");
        return 2;
    }
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    const struct {
        const char* name;
        lua_CFunction open;
    } modules[] = {
        {"pb", luaopen_pb}, {"protobuf.c", luaopen_protobuf_c}, {"sproto.core", luaopen_sproto_core}};
    for (const auto& m : modules) {
        lua_pushcfunction(L, m.open);
        lua_setfield(L, -2, m.name);
    }
    lua_pop(L, 2);
    lua_createtable(L, argc, 0);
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
