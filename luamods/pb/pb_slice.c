/* pb.Slice: a read cursor over its own copy of some bytes. */
#include <stdlib.h>
#include <string.h>

#include "pb_internal.h"

/* Entering a length-delimited value narrows the window [start, len) and saves the outer one.
 * The bytes are a heap copy, so that reset can give the same object other bytes. */
typedef struct PbSlice {
    char* data;
    size_t start, pos, len;
    int level; /* 1 at the top */
    size_t saved[PB_MAX_LEVEL][3];
} PbSlice;

static PbSlice* testslice(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    if (!p || !lua_getmetatable(L, idx)) return NULL;
    luaL_getmetatable(L, PB_SLICE_MT);
    int same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same ? (PbSlice*)p : NULL;
}

static PbSlice* checkslice(lua_State* L, int idx) {
    return (PbSlice*)luaL_checkudata(L, idx, PB_SLICE_MT);
}

const char* pb_slicebytes(lua_State* L, int idx, size_t* len) {
    PbSlice* s = testslice(L, idx);
    if (!s) return NULL;
    *len = s->len - s->pos;
    return s->data ? s->data + s->pos : "";
}

static void setwindow(PbSlice* s, char* data, size_t len) {
    s->data = data;
    s->start = s->pos = 0;
    s->len = len;
    s->level = 1;
}

/* Gives s a copy of the bytes at first, cut to the optional 1-based range [i, j]. */
static void setbytes(lua_State* L, PbSlice* s, int first) {
    size_t len;
    const char* src = pb_checkbytes(L, first, &len);
    lua_Integer i = luaL_optinteger(L, first + 1, 1), j = luaL_optinteger(L, first + 2, (lua_Integer)len);
    if (i < 0) i += (lua_Integer)len + 1;
    if (j < 0) j += (lua_Integer)len + 1;
    if (i < 1) i = 1;
    if (j > (lua_Integer)len) j = (lua_Integer)len;
    size_t n = i > j ? 0 : (size_t)(j - i + 1);
    char* copy = NULL;
    if (n) {
        /* copied before the old bytes go: they may be the source */
        copy = (char*)malloc(n);
        if (!copy) pb_nomem(L);
        memcpy(copy, src + i - 1, n);
    }
    free(s->data);
    setwindow(s, copy, n);
}

static int Snew(lua_State* L) {
    int first = lua_istable(L, 1) ? 2 : 1; /* called as slice(...) or slice.new(...) */
    lua_settop(L, first + 2);
    PbSlice* s = (PbSlice*)lua_newuserdata(L, sizeof(PbSlice));
    setwindow(s, NULL, 0);
    luaL_getmetatable(L, PB_SLICE_MT);
    lua_setmetatable(L, -2);
    setbytes(L, s, first);
    return 1;
}

static int Sdelete(lua_State* L) {
    PbSlice* s = testslice(L, 1);
    if (s) {
        free(s->data);
        setwindow(s, NULL, 0);
    }
    return 0;
}

/* reset() empties the slice; reset(data [, i [, j]]) gives it new bytes. Returns it. */
static int Sreset(lua_State* L) {
    PbSlice* s = checkslice(L, 1);
    if (lua_isnoneornil(L, 2)) {
        free(s->data);
        setwindow(s, NULL, 0);
    } else {
        setbytes(L, s, 2);
    }
    lua_settop(L, 1);
    return 1;
}

static int Slen(lua_State* L) {
    PbSlice* s = checkslice(L, 1);
    lua_pushinteger(L, (lua_Integer)(s->len - s->pos));
    lua_pushinteger(L, (lua_Integer)s->pos + 1);
    return 2;
}

static int Stostring(lua_State* L) {
    lua_pushfstring(L, "pb.Slice: %p", lua_touserdata(L, 1));
    return 1;
}

/* fromhex(hex [, i [, j]]) makes a slice of the bytes; s:fromhex(hex ...) gives them to s. */
static int Sfromhex(lua_State* L) {
    PbSlice* s = testslice(L, 1);
    int result = pb_callpb(L, "fromhex", s ? 2 : 1);
    if (!s) {
        lua_replace(L, 1);
        lua_settop(L, 1);
        return Snew(L);
    }
    setbytes(L, s, result);
    lua_settop(L, 1);
    return 1;
}

static int Slevel(lua_State* L) {
    PbSlice* s = checkslice(L, 1);
    if (lua_isnoneornil(L, 2)) {
        lua_pushinteger(L, s->level);
        return 1;
    }
    lua_Integer n = luaL_checkinteger(L, 2);
    if (n < 0) n += s->level + 1;
    if (n < 1 || n > s->level) return 0;
    size_t start = s->start, pos = s->pos, end = s->len;
    if (n < s->level) {
        start = s->saved[n - 1][0];
        pos = s->saved[n - 1][1];
        end = s->saved[n - 1][2];
    }
    lua_pushinteger(L, (lua_Integer)pos + 1);
    lua_pushinteger(L, (lua_Integer)start + 1);
    lua_pushinteger(L, (lua_Integer)end);
    return 3;
}

static void pushlevel(lua_State* L, PbSlice* s, size_t start, size_t end, size_t outerpos) {
    if (s->level >= PB_MAX_LEVEL) luaL_error(L, "level overflow");
    size_t* saved = s->saved[s->level - 1];
    saved[0] = s->start;
    saved[1] = outerpos;
    saved[2] = s->len;
    ++s->level;
    s->start = s->pos = start;
    s->len = end;
}

static int Senter(lua_State* L) {
    PbSlice* s = checkslice(L, 1);
    if (lua_isnoneornil(L, 2)) {
        const uint8_t* base = (const uint8_t*)s->data;
        uint64_t v;
        size_t n = base ? wireVarint(base + s->pos, base + s->len, &v) : 0;
        if (!n || v > (uint64_t)(s->len - s->pos - n))
            return luaL_error(L, "bytes wireformat expected at offset %d", (int)s->pos + 1);
        size_t start = s->pos + n;
        pushlevel(L, s, start, start + (size_t)v, start + (size_t)v);
    } else {
        lua_Integer i = luaL_checkinteger(L, 2), j = luaL_optinteger(L, 3, (lua_Integer)s->len);
        if (i < 0) i += (lua_Integer)s->len + 1;
        if (j < 0) j += (lua_Integer)s->len + 1;
        if (i < (lua_Integer)s->start + 1) i = (lua_Integer)s->start + 1;
        if (j > (lua_Integer)s->len) j = (lua_Integer)s->len;
        if (j < i - 1) j = i - 1;
        pushlevel(L, s, (size_t)i - 1, (size_t)j, s->pos);
    }
    lua_settop(L, 1);
    return 1;
}

/* leave([n]) goes n levels up (1 by default), stopping at the top; returns the slice and its
 * level. Only more levels than the slice is at is an error. */
static int Sleave(lua_State* L) {
    PbSlice* s = checkslice(L, 1);
    lua_Integer n = luaL_optinteger(L, 2, 1);
    if (n < 0) n += s->level + 1;
    if (n > s->level) return luaL_error(L, "level (%d) exceed max level %d", (int)n, s->level);
    for (; n > 0 && s->level > 1; --n) {
        --s->level;
        size_t* saved = s->saved[s->level - 1];
        s->start = saved[0];
        s->pos = saved[1];
        s->len = saved[2];
    }
    lua_settop(L, 1);
    lua_pushinteger(L, s->level);
    return 2;
}

static void unpackvalue(lua_State* L, PbSlice* sl, int c, int* arg) {
    const uint8_t *base = (const uint8_t*)sl->data, *e = base + sl->len, *p = base + sl->pos;
    uint64_t v;
    size_t n;
    switch (c) {
        case 'v':
        case 'i':
        case 'u':
        case 'I':
        case 'U':
        case 'j':
        case 'J':
        case 'b':
        case 'e':
            n = wireVarint(p, e, &v);
            if (!n) luaL_error(L, "invalid varint value at offset %d", (int)sl->pos + 1);
            sl->pos += n;
            if (c == 'i')
                lua_pushnumber(L, (lua_Number)(int32_t)(uint32_t)v);
            else if (c == 'u')
                lua_pushnumber(L, (lua_Number)(uint32_t)v);
            else if (c == 'b')
                lua_pushboolean(L, v != 0);
            else if (c == 'j') {
                uint32_t u = (uint32_t)v;
                lua_pushnumber(L, (lua_Number)wireUnzigzag32(u));
            } else if (c == 'J')
                pb_pushint64(L, pb_state(L), wireUnzigzag64(v), 0);
            else
                pb_pushint64(L, pb_state(L), (int64_t)v, c == 'U');
            return;
        case 'd':
        case 'x':
        case 'y':
        case 'f': {
            if (e - p < 4) luaL_error(L, "invalid fixed32 value at offset %d", (int)sl->pos + 1);
            uint32_t u = wireFixed32(p);
            sl->pos += 4;
            if (c == 'f') {
                float x;
                memcpy(&x, &u, 4);
                lua_pushnumber(L, x);
            } else if (c == 'y')
                lua_pushnumber(L, (lua_Number)(int32_t)u);
            else
                lua_pushnumber(L, (lua_Number)u);
            return;
        }
        case 'q':
        case 'X':
        case 'Y':
        case 'F': {
            if (e - p < 8) luaL_error(L, "invalid fixed64 value at offset %d", (int)sl->pos + 1);
            uint64_t u = wireFixed64(p);
            sl->pos += 8;
            if (c == 'F') {
                double x;
                memcpy(&x, &u, 8);
                lua_pushnumber(L, x);
            } else
                pb_pushint64(L, pb_state(L), (int64_t)u, c != 'Y');
            return;
        }
        case 's':
        case 't':
        case 'S': {
            n = wireVarint(p, e, &v);
            if (!n || v > (uint64_t)(e - p - n))
                luaL_error(L, "invalid bytes value at offset %d", (int)sl->pos + 1);
            lua_pushlstring(L, (const char*)p + n, (size_t)v);
            sl->pos += n + (size_t)v;
            return;
        }
        case 'c': {
            lua_Integer len = luaL_checkinteger(L, (*arg)++);
            if (len < 0 || len > e - p) luaL_error(L, "invalid sub string at offset %d", (int)sl->pos + 1);
            lua_pushlstring(L, (const char*)p, (size_t)len);
            sl->pos += (size_t)len;
            return;
        }
        default:
            luaL_error(L, "invalid formater: '%c'", c);
    }
}

/* Reads the values of the format at fmtidx; its arguments follow it. */
static int unpackfmt(lua_State* L, PbSlice* sl, int fmtidx) {
    const char* fmt = luaL_checkstring(L, fmtidx);
    int arg = fmtidx + 1, pushed = 0;
    for (; *fmt; ++fmt) {
        int c = (unsigned char)*fmt;
        luaL_checkstack(L, 2, "too many results");
        if (c == '@') {
            lua_pushinteger(L, (lua_Integer)sl->pos + 1);
        } else if (c == '*' || c == '+') {
            lua_Integer n = luaL_checkinteger(L, arg++);
            lua_Integer to = c == '*' ? (lua_Integer)sl->start + n - 1 : (lua_Integer)sl->pos + n;
            if (to < (lua_Integer)sl->start) to = (lua_Integer)sl->start;
            if (to > (lua_Integer)sl->len) to = (lua_Integer)sl->len;
            sl->pos = (size_t)to;
            continue;
        } else if (sl->pos >= sl->len) {
            lua_pushnil(L);
        } else {
            unpackvalue(L, sl, c, &arg);
        }
        ++pushed;
    }
    return pushed;
}

/* s:unpack(fmt, ...), or unpack(data, fmt, ...) on a string or buffer read from its start */
static int Sunpack(lua_State* L) {
    PbSlice* sl = testslice(L, 1);
    if (sl) return unpackfmt(L, sl, 2);
    size_t len;
    const char* data = pb_checkbytes(L, 1, &len);
    PbSlice view;
    setwindow(&view, (char*)data, len);
    return unpackfmt(L, &view, 2);
}

int luaopen_pb_slice(lua_State* L) {
    static const luaL_Reg methods[] = {{"new", Snew},
                                       {"delete", Sdelete},
                                       {"reset", Sreset},
                                       {"len", Slen},
                                       {"tohex", pb_tohexmethod},
                                       {"fromhex", Sfromhex},
                                       {"result", pb_resultmethod},
                                       {"unpack", Sunpack},
                                       {"level", Slevel},
                                       {"enter", Senter},
                                       {"leave", Sleave},
                                       {NULL, NULL}};
    return pb_openclass(L, PB_SLICE_MT, methods, Sdelete, Slen, Stostring, Snew);
}
