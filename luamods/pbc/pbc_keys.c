/* Types and fields looked up by a key string argument, remembered by the string's address.
   Each remembered string is kept alive from the registry, one a cache slot, for as long as
   the slot refers to it: the address then stands for those bytes alone. */
#include "pbc_lua.h"

static const char keysKey = 0;

/* Keeps the string at idx for the slot; may raise when memory runs out, before the slot
   changes. */
static void keepKey(lua_State* L, const PbcEnv* env, const char* const* slot, int idx) {
    pbcPushEnvTable(L, &keysKey, env);
    lua_pushlightuserdata(L, (void*)slot);
    lua_pushvalue(L, idx);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

/* The slot a new key goes to: its own or its pair when free, else its own. */
static size_t slotFor(const char* const* keyOf, const char* key) {
    size_t slot = pbcKeySlot(key);
    return keyOf[slot] && !keyOf[slot ^ 1] ? slot ^ 1 : slot;
}

PbcType* pbcTypeArgSlow(lua_State* L, PbcEnv* env, int idx, const char* key) {
    PbcType* t = pbcFindType(env, key); /* up to the first zero byte, as for any C string */
    if (!t) return NULL;
    size_t slot = slotFor(env->keyOf, key);
    keepKey(L, env, &env->keyOf[slot], idx);
    env->byKey[slot] = t;
    env->keyOf[slot] = key;
    return t;
}

PbcField* pbcFieldArgSlow(lua_State* L, PbcEnv* env, PbcType* type, int idx, const char* key) {
    PbcField* f = pbcFindField(type, key);
    if (!f) return NULL;
    size_t slot = slotFor(type->keyOf, key);
    keepKey(L, env, &type->keyOf[slot], idx);
    type->byKey[slot] = f;
    type->keyOf[slot] = key;
    return f;
}

void pbcDropKeys(lua_State* L, const PbcEnv* env) {
    pbcDropEnvTable(L, &keysKey, env);
}
