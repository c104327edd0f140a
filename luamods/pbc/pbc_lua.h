/* Shared by the Lua glue files of protobuf.c. */
#ifndef PBC_LUA_H
#define PBC_LUA_H

#include <lauxlib.h>
#include <lua.h>

#include "pbc_message.h"

void* pbcCheckHandle(lua_State* L, int idx, int (*isKind)(const void*), const char* kind);
#define pbcCheckEnv(L, i) ((PbcEnv*)pbcCheckHandle(L, i, pbcIsEnv, "an environment"))
/* A string argument, or a light userdata and a length at idx, idx+1. */
const uint8_t* pbcCheckData(lua_State* L, int idx, size_t* len);
/* Pushes a decoded value as the field's type code says. */
void pbcPushNumber(lua_State* L, const PbcField* f, uint64_t u, double d, int letter);
void pbcPushInt64String(lua_State* L, uint64_t u);
/* Raises "not enough memory", as Lua does when it runs out. */
int pbcNoMemory(lua_State* L);

int pbcLuaPatternNew(lua_State* L);
int pbcLuaPatternSize(lua_State* L);
int pbcLuaPatternPack(lua_State* L);
int pbcLuaPatternUnpack(lua_State* L);
int pbcLuaPatternDelete(lua_State* L);
int pbcIsPattern(const void* p);
void pbcPatternFree(void* p);
/* Makes the metatable the pattern calls need; at luaopen. */
void pbcPatternOpen(lua_State* L);

#endif
