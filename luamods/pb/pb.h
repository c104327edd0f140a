/* The pb module's entry points, for hosts that open it into their own states. */
#ifndef LUAMODS_PB_H
#define LUAMODS_PB_H

#ifdef __cplusplus
extern "C" {
#endif

struct lua_State;
int luaopen_pb(struct lua_State* L);
int luaopen_pb_io(struct lua_State* L);
int luaopen_pb_conv(struct lua_State* L);
int luaopen_pb_buffer(struct lua_State* L);
int luaopen_pb_slice(struct lua_State* L);
int luaopen_pb_unsafe(struct lua_State* L);

#ifdef __cplusplus
}
#endif

#endif
