/* pb.Buffer (a growable byte string) and pb.Slice (a read cursor over bytes). */
#include <stdlib.h>
#include <string.h>

#include "pb_internal.h"

/* A cursor over a copy of the bytes, which follow the struct. Entering a length-delimited
 * value narrows the window [start, len) and saves the outer one. */
typedef struct PbSlice {
    size_t start, pos, len;
    int level; /* 1 at the top */
    size_t saved[PB_MAX_LEVEL][3];
} PbSlice;

static const char* slicedata(PbSlice* s) {
    return (const char*)(s + 1);
}

PbBuffer* pb_testbuffer(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    if (!p || !lua_getmetatable(L, idx)) return NULL;
    luaL_getmetatable(L, PB_BUFFER_MT);
    int same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same ? (PbBuffer*)p : NULL;
}

static PbSlice* testslice(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    if (!p || !lua_getmetatable(L, idx)) return NULL;
    luaL_getmetatable(L, PB_SLICE_MT);
    int same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same ? (PbSlice*)p : NULL;
}

const char* pb_tobytes(lua_State* L, int idx, size_t* len) {
    if (lua_type(L, idx) == LUA_TSTRING) return lua_tolstring(L, idx, len);
    PbBuffer* b = pb_testbuffer(L, idx);
    if (b) {
        *len = b->len;
        return b->data ? (const char*)b->data : "";
    }
    PbSlice* s = testslice(L, idx);
    if (s) {
        *len = s->len - s->pos;
        return slicedata(s) + s->pos;
    }
    return NULL;
}

const char* pb_checkbytes(lua_State* L, int idx, size_t* len) {
    const char* s = pb_tobytes(L, idx, len);
    if (!s)
        luaL_argerror(L, idx,
                      lua_pushfstring(L, "string/buffer/slice expected, got %s", luaL_typename(L, idx)));
    return s;
}

/* --- buffer ----------------------------------------------------------------------- */

static PbBuffer* checkbuffer(lua_State* L, int idx) {
    return (PbBuffer*)luaL_checkudata(L, idx, PB_BUFFER_MT);
}

static void appendargs(lua_State* L, PbBuffer* b, int from, int to) {
    for (int i = from; i <= to; ++i) {
        size_t len;
        const char* s = pb_checkbytes(L, i, &len);
        pb_bufbytes(L, b, s, len);
    }
}

static PbBuffer* newbuffer(lua_State* L) {
    PbBuffer* b = (PbBuffer*)lua_newuserdata(L, sizeof(PbBuffer));
    memset(b, 0, sizeof *b);
    luaL_getmetatable(L, PB_BUFFER_MT);
    lua_setmetatable(L, -2);
    return b;
}

static int Bnew(lua_State* L) {
    int first = lua_istable(L, 1) ? 2 : 1; /* called as buffer(...) or buffer.new(...) */
    int top = lua_gettop(L);
    PbBuffer* b = newbuffer(L);
    appendargs(L, b, first, top);
    return 1;
}

static int Bdelete(lua_State* L) {
    PbBuffer* b = pb_testbuffer(L, 1);
    if (b) wireBufferFree(b);
    return 0;
}

static int Breset(lua_State* L) {
    PbBuffer* b = checkbuffer(L, 1);
    b->len = 0;
    appendargs(L, b, 2, lua_gettop(L));
    lua_settop(L, 1);
    return 1;
}

static int Blen(lua_State* L) {
    lua_pushinteger(L, (lua_Integer)checkbuffer(L, 1)->len);
    return 1;
}

static int Btostring(lua_State* L) {
    lua_pushfstring(L, "pb.Buffer: %p", lua_touserdata(L, 1));
    return 1;
}

static int callpb(lua_State* L, const char* name) {
    int n = lua_gettop(L);
    lua_pushcfunction(L, luaopen_pb);
    lua_call(L, 0, 1);
    lua_getfield(L, -1, name);
    lua_insert(L, 1);
    lua_settop(L, n + 1);
    lua_call(L, n, 1);
    return 1;
}

static int Btohex(lua_State* L) {
    return callpb(L, "tohex");
}

static int Bresult(lua_State* L) {
    return callpb(L, "result");
}

static int Bfromhex(lua_State* L) {
    PbBuffer* b = checkbuffer(L, 1);
    lua_remove(L, 1);
    callpb(L, "fromhex");
    size_t len;
    const char* s = lua_tolstring(L, -1, &len);
    pb_bufbytes(L, b, s, len);
    return 0;
}

static uint64_t packint(lua_State* L, int idx, const char* tname) {
    uint64_t v;
    if (!pb_toint64(L, idx, &v))
        luaL_argerror(L, idx,
                      lua_pushfstring(L, "number/'#number' expected for type '%s', got %s", tname,
                                      luaL_typename(L, idx)));
    return v;
}

static double packnum(lua_State* L, int idx, const char* tname) {
    double d;
    if (!pb_tonumber(L, idx, &d))
        luaL_argerror(L, idx,
                      lua_pushfstring(L, "number/'#number' expected for type '%s', got %s", tname,
                                      luaL_typename(L, idx)));
    return d;
}

/* Appends the values per format letter; returns the next argument index. */
static int packfmt(lua_State* L, PbBuffer* b, const char* fmt, int arg) {
    size_t starts[PB_MAX_LEVEL];
    int level = 0;
    for (; *fmt; ++fmt) {
        int c = (unsigned char)*fmt;
        if (c == '(') {
            if (level >= PB_MAX_LEVEL) luaL_error(L, "format level overflow");
            pb_bufreserve(L, b, 1);
            starts[level++] = ++b->len;
            continue;
        }
        if (c == ')') {
            if (!level) luaL_error(L, "unexpected ')' in format");
            size_t start = starts[--level], len = b->len - start;
            int n = wireVarintSize(len);
            pb_bufreserve(L, b, (size_t)n);
            memmove(b->data + start + n - 1, b->data + start, len);
            b->len = start - 1;
            pb_bufvarint(L, b, len);
            b->len += len;
            continue;
        }
        if (c == '#') {
            lua_Integer off = luaL_checkinteger(L, arg++);
            size_t start = off > 0 && (size_t)off <= b->len + 1 ? (size_t)off - 1 : b->len;
            size_t len = b->len - start;
            int n = wireVarintSize(len);
            pb_bufreserve(L, b, (size_t)n);
            memmove(b->data + start + n, b->data + start, len);
            size_t keep = b->len;
            b->len = start;
            pb_bufvarint(L, b, len);
            b->len = keep + (size_t)n;
            continue;
        }
        uint64_t v;
        size_t len;
        const char* s;
        switch (c) {
            case 'v':
            case 'I':
            case 'U':
            case 'i':
            case 'u':
            case 'e':
                v = packint(L, arg, c == 'i' ? "int32" : c == 'u' ? "uint32" : c == 'v' ? "varint" : "int64");
                if (c == 'i') v = (uint64_t)(int64_t)(int32_t)(uint32_t)v;
                if (c == 'u') v = (uint32_t)v;
                pb_bufvarint(L, b, v);
                break;
            case 'j': {
                uint32_t n = (uint32_t)packint(L, arg, "sint32");
                pb_bufvarint(L, b, wireZigzag32((int32_t)n));
                break;
            }
            case 'J': {
                uint64_t n = packint(L, arg, "sint64");
                pb_bufvarint(L, b, wireZigzag64((int64_t)n));
                break;
            }
            case 'b':
                pb_bufvarint(L, b, lua_toboolean(L, arg) ? 1 : 0);
                break;
            case 'd':
            case 'x':
            case 'y':
                pb_buffixed32(L, b, (uint32_t)packint(L, arg, "fixed32"));
                break;
            case 'q':
            case 'X':
            case 'Y':
                pb_buffixed64(L, b, packint(L, arg, "fixed64"));
                break;
            case 'f': {
                float x = (float)packnum(L, arg, "float");
                uint32_t u;
                memcpy(&u, &x, 4);
                pb_buffixed32(L, b, u);
                break;
            }
            case 'F': {
                double x = packnum(L, arg, "double");
                uint64_t u;
                memcpy(&u, &x, 8);
                pb_buffixed64(L, b, u);
                break;
            }
            case 'c':
                s = pb_checkbytes(L, arg, &len);
                pb_bufbytes(L, b, s, len);
                break;
            case 's':
            case 't':
            case 'S':
                s = pb_tobytes(L, arg, &len);
                if (!s) luaL_error(L, "encode bytes failed");
                pb_bufvarint(L, b, len);
                pb_bufbytes(L, b, s, len);
                break;
            default:
                luaL_error(L, "invalid formater: '%c'", c);
        }
        ++arg;
    }
    if (level) luaL_error(L, "unmatch '(' in format");
    return arg;
}

static int Bpack(lua_State* L) {
    PbBuffer* b = pb_testbuffer(L, 1);
    if (b) {
        packfmt(L, b, luaL_checkstring(L, 2), 3);
        lua_settop(L, 1);
        return 1;
    }
    int first = lua_istable(L, 1) ? 2 : 1;
    /* the temporary buffer lives in a userdata so that an error cannot leak it */
    b = newbuffer(L);
    packfmt(L, b, luaL_checkstring(L, first), first + 1);
    lua_pushlstring(L, b->data ? (const char*)b->data : "", b->len);
    wireBufferFree(b);
    return 1;
}

/* The buffer and slice objects: a metatable holding the methods (with __len, __tostring and, where
 * given, __gc), and a module table of the same methods that makes a new object when called. */
static int openclass(lua_State* L, const char* mt, const luaL_Reg* methods, lua_CFunction gc,
                     lua_CFunction len, lua_CFunction tostr, lua_CFunction make) {
    if (luaL_newmetatable(L, mt)) {
        luaL_register(L, NULL, methods);
        if (gc) {
            lua_pushcfunction(L, gc);
            lua_setfield(L, -2, "__gc");
        }
        lua_pushcfunction(L, len);
        lua_setfield(L, -2, "__len");
        lua_pushcfunction(L, tostr);
        lua_setfield(L, -2, "__tostring");
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
    }
    lua_pop(L, 1);
    lua_newtable(L);
    luaL_register(L, NULL, methods);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, make);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
    return 1;
}

int luaopen_pb_buffer(lua_State* L) {
    static const luaL_Reg methods[] = {{"new", Bnew},       {"delete", Bdelete}, {"reset", Breset},
                                       {"len", Blen},       {"tohex", Btohex},   {"fromhex", Bfromhex},
                                       {"result", Bresult}, {"pack", Bpack},     {NULL, NULL}};
    return openclass(L, PB_BUFFER_MT, methods, Bdelete, Blen, Btostring, Bnew);
}

/* --- slice ------------------------------------------------------------------------ */

static PbSlice* checkslice(lua_State* L, int idx) {
    return (PbSlice*)luaL_checkudata(L, idx, PB_SLICE_MT);
}

static int Snew(lua_State* L) {
    int first = lua_istable(L, 1) ? 2 : 1;
    size_t len;
    const char* s = pb_checkbytes(L, first, &len);
    lua_Integer i = luaL_optinteger(L, first + 1, 1), j = luaL_optinteger(L, first + 2, (lua_Integer)len);
    if (i < 0) i += (lua_Integer)len + 1;
    if (j < 0) j += (lua_Integer)len + 1;
    if (i < 1) i = 1;
    if (j > (lua_Integer)len) j = (lua_Integer)len;
    size_t n = i > j ? 0 : (size_t)(j - i + 1);
    PbSlice* sl = (PbSlice*)lua_newuserdata(L, sizeof(PbSlice) + n);
    sl->start = sl->pos = 0;
    sl->len = n;
    sl->level = 1;
    memcpy((char*)(sl + 1), s + i - 1, n);
    luaL_getmetatable(L, PB_SLICE_MT);
    lua_setmetatable(L, -2);
    return 1;
}

static int Slen(lua_State* L) {
    PbSlice* s = checkslice(L, 1);
    lua_pushinteger(L, (lua_Integer)(s->len - s->pos));
    lua_pushinteger(L, (lua_Integer)s->pos + 1);
    return 2;
}

static int Sdelete(lua_State* L) {
    PbSlice* s = testslice(L, 1);
    if (s) s->pos = s->len;
    return 0;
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
        const uint8_t* base = (const uint8_t*)slicedata(s);
        uint64_t v;
        size_t n = wireVarint(base + s->pos, base + s->len, &v);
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

static int Sleave(lua_State* L) {
    PbSlice* s = checkslice(L, 1);
    lua_Integer n = luaL_optinteger(L, 2, 1);
    if (n > s->level - 1)
        return luaL_error(L, "level (%d) exceed max level %d", (int)n, s->level - 1 > 0 ? s->level - 1 : 0);
    for (; n > 0; --n) {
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

static int Sreset(lua_State* L) {
    PbSlice* s = checkslice(L, 1);
    if (lua_isnoneornil(L, 2)) {
        /* back to the start of the whole data */
        if (s->level > 1) {
            s->len = s->saved[0][2];
            s->level = 1;
        }
        s->start = s->pos = 0;
        lua_settop(L, 1);
        return 1;
    }
    /* new data: a new slice object of the right size */
    lua_remove(L, 1);
    return Snew(L);
}

static int Stostring(lua_State* L) {
    lua_pushfstring(L, "pb.Slice: %p", lua_touserdata(L, 1));
    return 1;
}

static int Sunpack(lua_State* L) {
    PbSlice* sl = checkslice(L, 1);
    const char* fmt = luaL_checkstring(L, 2);
    const uint8_t *base = (const uint8_t*)slicedata(sl), *e = base + sl->len;
    int arg = 3, pushed = 0;
    for (; *fmt; ++fmt) {
        const uint8_t* p = base + sl->pos;
        int c = (unsigned char)*fmt;
        luaL_checkstack(L, 2, "too many results");
        if (c == '@') {
            lua_pushinteger(L, (lua_Integer)sl->pos + 1);
            ++pushed;
            continue;
        }
        if (c == '*' || c == '+') {
            lua_Integer n = luaL_checkinteger(L, arg++);
            lua_Integer to = c == '*' ? (lua_Integer)sl->start + n - 1 : (lua_Integer)sl->pos + n;
            if (to < (lua_Integer)sl->start) to = (lua_Integer)sl->start;
            if (to > (lua_Integer)sl->len) to = (lua_Integer)sl->len;
            sl->pos = (size_t)to;
            continue;
        }
        if (p >= e) {
            lua_pushnil(L);
            ++pushed;
            continue;
        }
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
                break;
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
                break;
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
                break;
            }
            case 's':
            case 't':
            case 'S': {
                n = wireVarint(p, e, &v);
                if (!n || v > (uint64_t)(e - p - n))
                    luaL_error(L, "invalid bytes value at offset %d", (int)sl->pos + 1);
                lua_pushlstring(L, (const char*)p + n, (size_t)v);
                sl->pos += n + (size_t)v;
                break;
            }
            case 'c': {
                lua_Integer len = luaL_checkinteger(L, arg++);
                if (len < 0 || len > e - p)
                    luaL_error(L, "invalid sub string at offset %d", (int)sl->pos + 1);
                lua_pushlstring(L, (const char*)p, (size_t)len);
                sl->pos += (size_t)len;
                break;
            }
            default:
                luaL_error(L, "invalid formater: '%c'", c);
        }
        ++pushed;
    }
    return pushed;
}

int luaopen_pb_slice(lua_State* L) {
    static const luaL_Reg methods[] = {{"new", Snew},       {"delete", Sdelete}, {"len", Slen},
                                       {"unpack", Sunpack}, {"level", Slevel},   {"enter", Senter},
                                       {"leave", Sleave},   {"reset", Sreset},   {NULL, NULL}};
    return openclass(L, PB_SLICE_MT, methods, NULL, Slen, Stostring, Snew);
}
