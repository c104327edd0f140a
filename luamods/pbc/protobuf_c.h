/* The protobuf.c Lua module: schema environments, decoding into tables, and message
   objects read and written field by field. */
#ifndef PBC_PROTOBUF_C_H
#define PBC_PROTOBUF_C_H

#ifdef __cplusplus
extern "C" {
#endif

struct lua_State;
int luaopen_protobuf_c(struct lua_State* L);

#ifdef __cplusplus
}
#endif
#endif
