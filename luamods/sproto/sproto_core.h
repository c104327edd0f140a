/* The open function of sproto.core, for hosts that link the module in. */
#ifndef LUAMODS_SPROTO_CORE_H
#define LUAMODS_SPROTO_CORE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct lua_State lua_State;

/* Registers the module as "sproto.core" in the loaded-modules table and returns it. */
__attribute__((visibility("default"))) int luaopen_sproto_core(lua_State* L);

#ifdef __cplusplus
}
#endif

#endif
