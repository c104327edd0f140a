/* The reusable buffer behind encode, pack and unpack. */
#include <stdarg.h>
#include <string.h>

#include "lsproto.h"

enum { INITIAL_SIZE = 2050 };

struct scratch_box {
    int busy;
    size_t cap;
    /* the bytes follow */
};

static unsigned char* box_bytes(struct scratch_box* box) {
    return (unsigned char*)(box + 1);
}

static struct scratch_box* new_box(lua_State* L, size_t cap, int busy) {
    struct scratch_box* box = (struct scratch_box*)lua_newuserdata(L, sizeof(struct scratch_box) + cap);
    box->busy = busy;
    box->cap = cap;
    return box;
}

void scratch_open(lua_State* L, struct scratch* s, size_t limit) {
    s->L = L;
    s->limit = limit;
    /* NULL on the first call, while the upvalue holds no userdata yet; the new box then becomes
       the upvalue. */
    struct scratch_box* box = (struct scratch_box*)lua_touserdata(L, lua_upvalueindex(1));
    if (!box) {
        box = new_box(L, INITIAL_SIZE, 0);
        lua_replace(L, lua_upvalueindex(1));
    }
    if (!box->busy) {
        /* The stack copy keeps the box anchored and gives s->slot the same meaning in both cases. */
        lua_pushvalue(L, lua_upvalueindex(1));
        s->shared = 1;
    } else {
        box = new_box(L, INITIAL_SIZE, 1);
        s->shared = 0;
    }
    box->busy = 1;
    s->slot = lua_gettop(L);
    s->p = box_bytes(box);
    s->cap = box->cap;
}

void scratch_reserve(struct scratch* s, size_t need) {
    if (need <= s->cap) return;
    if (need > s->limit) scratch_error(s, "object is too large (>%d)", (int)SP_MAX_SIZE);
    /* Grows by half or straight to need: from 2050, a need of 2051 gives 3075 and one of 10000
       gives 10000. */
    size_t cap = s->cap + s->cap / 2;
    if (cap < need) cap = need;
    lua_State* L = s->L;
    /* The old box stays busy and anchored until its bytes are copied, since this allocation can
       run a finalizer that calls back in. */
    struct scratch_box* box = new_box(L, cap, 1);
    memcpy(box_bytes(box), s->p, s->cap);
    struct scratch_box* old = (struct scratch_box*)lua_touserdata(L, s->slot);
    old->busy = 0;
    lua_replace(L, s->slot);
    if (s->shared) {
        lua_pushvalue(L, s->slot);
        lua_replace(L, lua_upvalueindex(1));
    }
    s->p = box_bytes(box);
    s->cap = cap;
}

void scratch_close(struct scratch* s) {
    struct scratch_box* box = (struct scratch_box*)lua_touserdata(s->L, s->slot);
    if (box) box->busy = 0;
}

int scratch_error(struct scratch* s, const char* fmt, ...) {
    /* lua_error does not return, so the box must be released first; a shared box left busy would
       make each later call allocate its own. */
    scratch_close(s);
    lua_State* L = s->L;
    va_list args;
    va_start(args, fmt);
    luaL_where(L, 1);
    lua_pushvfstring(L, fmt, args);
    va_end(args);
    lua_concat(L, 2);
    return lua_error(L);
}
