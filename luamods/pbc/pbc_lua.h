/* Shared by the Lua glue files of protobuf.c. */
#ifndef PBC_LUA_H
#define PBC_LUA_H

#include <lauxlib.h>
#include <lua.h>

#include "pbc_message.h"

#define PBC_PATTERN_MAGIC 0x70626350u

/* Raises the error for a handle at idx that is not one of kind. */
void pbcHandleError(lua_State* L, int idx, const void* p, const char* kind);
/* Every object a handle points to starts with its kind's magic word. */
static inline void* pbcCheckHandle(lua_State* L, int idx, uint32_t magic, const char* kind) {
    void* p = lua_touserdata(L, idx);
    if (!p || lua_type(L, idx) != LUA_TLIGHTUSERDATA || *(const uint32_t*)p != magic)
        pbcHandleError(L, idx, p, kind);
    return p;
}
/* luaL_checklstring and luaL_checknumber without their extra call when the argument is
   fine; the same conversions and errors otherwise. */
static inline const char* pbcCheckString(lua_State* L, int idx, size_t* len) {
    const char* s = lua_tolstring(L, idx, len);
    return s ? s : luaL_checklstring(L, idx, len);
}
static inline lua_Number pbcCheckNumber(lua_State* L, int idx) {
    lua_Number n = lua_tonumber(L, idx);
    return n != 0 || lua_isnumber(L, idx) ? n : luaL_checknumber(L, idx);
}
/* The type (or field) the key string at idx names, remembered by the string's address;
   NULL when there is none. The first lookup of a string may raise for memory. */
PbcType* pbcTypeArgSlow(lua_State* L, PbcEnv* env, int idx, const char* key);
PbcField* pbcFieldArgSlow(lua_State* L, PbcEnv* env, PbcType* type, int idx, const char* key);
/* A key may sit in its slot or in the slot's pair, so that two keys of one slot do not
   keep pushing each other out. */
static inline PbcType* pbcTypeArg(lua_State* L, PbcEnv* env, int idx, const char* key) {
    size_t slot = pbcKeySlot(key);
    if (env->keyOf[slot] == key) return env->byKey[slot];
    if (env->keyOf[slot ^ 1] == key) return env->byKey[slot ^ 1];
    return pbcTypeArgSlow(L, env, idx, key);
}
static inline PbcField* pbcFieldArg(lua_State* L, PbcEnv* env, PbcType* type, int idx, const char* key) {
    size_t slot = pbcKeySlot(key);
    if (type->keyOf[slot] == key) return type->byKey[slot];
    if (type->keyOf[slot ^ 1] == key) return type->byKey[slot ^ 1];
    return pbcFieldArgSlow(L, env, type, idx, key);
}
/* Lets go of the strings remembered for env; when it is collected. */
void pbcDropKeys(lua_State* L, const PbcEnv* env);
/* Pushes the registry's table at key, then its table for env: two values, each made on first
   use. May raise when memory runs out. */
void pbcPushEnvTable(lua_State* L, const void* key, const PbcEnv* env);
/* Forgets env's table under the registry's table at key, if there is one. */
void pbcDropEnvTable(lua_State* L, const void* key, const PbcEnv* env);
#define pbcCheckEnv(L, i) ((PbcEnv*)pbcCheckHandle(L, i, PBC_ENV_MAGIC, "an environment"))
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
