/* The Lua side of sproto.core: shared between the module table, the encoder and the decoder. */
#ifndef LUAMODS_LSPROTO_H
#define LUAMODS_LSPROTO_H

#include <lauxlib.h>
#include <lua.h>

#include "sproto.h"

/* A reusable byte buffer kept as an upvalue of encode, pack and unpack. A call made while
   the buffer is in use (a metamethod or finalizer calling back in) gets a buffer of its own;
   the buffer in use is always anchored on the stack, so growing never frees it under us. */
struct scratch {
    lua_State* L;
    int slot;   /* stack index anchoring the buffer */
    int shared; /* the buffer is the upvalue's */
    unsigned char* p;
    size_t cap;
    size_t limit; /* largest size asked for; above it: "object is too large" */
};

void scratch_open(lua_State* L, struct scratch* s, size_t limit);
/* Makes room for `need` bytes in all; may move p. */
void scratch_reserve(struct scratch* s, size_t need);
void scratch_close(struct scratch* s);
/* Releases the buffer and raises a Lua error. */
int scratch_error(struct scratch* s, const char* fmt, ...);

int lsproto_encode(lua_State* L);
int lsproto_decode(lua_State* L);
int lsproto_default(lua_State* L);

/* The type argument of encode, decode and default: NULL for nil or the NULL light userdata. */
struct sp_type* lsproto_opt_type(lua_State* L, int index);

#endif
