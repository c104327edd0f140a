/* pb.Buffer, a growable byte string, and the byte arguments every pb function takes. */
#include <stdlib.h>
#include <string.h>

#include "pb_internal.h"

/* Keeps a byte array in a Lua userdata, recognised by its registered metatable, and appends to it
   from Lua arguments. Byte arguments pass through pb_tobytes, which reduces strings, buffers and
   slices to a pointer and a length. packfmt does the encoding: it walks a format string, consumes
   stack arguments in step and writes at the buffer's end, going back to insert length prefixes.
   Methods such as tohex and fromhex are forwarded to the pb module by pb_callpb. luaopen_pb_buffer
   must have registered the metatable before buffers are made or recognised. */
PbBuffer* pb_testbuffer(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    /* When there is no metatable nothing has been pushed, so this return needs no pop. */
    if (!p || !lua_getmetatable(L, idx)) return NULL;
    luaL_getmetatable(L, PB_BUFFER_MT);
    int same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same ? (PbBuffer*)p : NULL;
}

const char* pb_tobytes(lua_State* L, int idx, size_t* len) {
    /* Testing the type first keeps numbers out, which lua_tolstring would otherwise convert in
       place on the stack. */
    if (lua_type(L, idx) == LUA_TSTRING) return lua_tolstring(L, idx, len);
    PbBuffer* b = pb_testbuffer(L, idx);
    if (b) {
        *len = b->len;
        /* A buffer that has no storage yet still counts as bytes: NULL is how callers learn that
           the argument had the wrong type. */
        return b->data ? (const char*)b->data : "";
    }
    return pb_slicebytes(L, idx, len);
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

/* Appends stack arguments from..to in order; an empty range, with to below from, appends nothing. */
static void appendargs(lua_State* L, PbBuffer* b, int from, int to) {
    for (int i = from; i <= to; ++i) {
        size_t len;
        const char* s = pb_checkbytes(L, i, &len);
        pb_bufbytes(L, b, s, len);
    }
}

static PbBuffer* newbuffer(lua_State* L) {
    PbBuffer* b = (PbBuffer*)lua_newuserdata(L, sizeof(PbBuffer));
    /* Zeroed before the metatable is attached, so __gc can't meet uninitialised fields. */
    memset(b, 0, sizeof *b);
    luaL_getmetatable(L, PB_BUFFER_MT);
    lua_setmetatable(L, -2);
    return b;
}

static int Bnew(lua_State* L) {
    int first = lua_istable(L, 1) ? 2 : 1; /* called as buffer(...) or buffer.new(...) */
    /* Taken before newbuffer pushes its userdata, which would otherwise count as one more argument
       to append. */
    int top = lua_gettop(L);
    PbBuffer* b = newbuffer(L);
    appendargs(L, b, first, top);
    return 1;
}

/* Serves both as the delete method and as __gc, and ignores values that aren't buffers instead of
   raising an error. */
static int Bdelete(lua_State* L) {
    PbBuffer* b = pb_testbuffer(L, 1);
    if (b) wireBufferFree(b);
    return 0;
}

static int Breset(lua_State* L) {
    PbBuffer* b = checkbuffer(L, 1);
    /* Drops the contents by length alone, so the storage is kept for the next writes. */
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

/* Calls the pb module function called name with copies of arguments first..top and returns the
   stack index of its single result. The module table comes from calling luaopen_pb directly, so
   neither require nor a global is needed. With first = 2 and top = 4, three arguments are passed. */
int pb_callpb(lua_State* L, const char* name, int first) {
    int top = lua_gettop(L);
    lua_pushcfunction(L, luaopen_pb);
    lua_call(L, 0, 1);
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
    for (int i = first; i <= top; ++i) lua_pushvalue(L, i);
    lua_call(L, top - first + 1, 1);
    return lua_gettop(L);
}

int pb_tohexmethod(lua_State* L) {
    pb_callpb(L, "tohex", 1);
    return 1;
}

int pb_resultmethod(lua_State* L) {
    pb_callpb(L, "result", 1);
    return 1;
}

static int Bfromhex(lua_State* L) {
    PbBuffer* b = checkbuffer(L, 1);
    size_t len;
    /* The result string stays on the stack while its bytes are copied; lua_settop drops it
       afterwards and leaves the buffer as the return value. */
    const char* s = lua_tolstring(L, pb_callpb(L, "fromhex", 2), &len);
    pb_bufbytes(L, b, s, len);
    lua_settop(L, 1);
    return 1;
}

/* Raises an argument error naming tname when the value doesn't convert, so a return means v was
   set. */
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

/* The value of a raw letter (v d q): any integer, with the texts of pb.conv. */
static uint64_t packraw(lua_State* L, int idx) {
    uint64_t v;
    if (pb_toint64(L, idx, &v)) return v;
    /* A string that fails to parse gets its own message quoting the text; other types fall through
       to the argument error. */
    if (lua_type(L, idx) == LUA_TSTRING) luaL_error(L, "integer format error: '%s'", lua_tostring(L, idx));
    luaL_argerror(L, idx, lua_pushfstring(L, "number/string expected, got %s", luaL_typename(L, idx)));
    return 0;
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
            /* Sets aside one byte for the length prefix and remembers the index just after it,
               where the body starts. */
            starts[level++] = ++b->len;
            continue;
        }
        if (c == ')') {
            if (!level) luaL_error(L, "unexpected ')' in format");
            /* Closes the innermost group. One prefix byte is already there, so the body moves by n
               - 1. With start 6 and a 200-byte body, n is 2: the body moves to 7, the prefix fills
               5 and 6, and the length ends at 207. */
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
            /* the mark is the buffer's length taken before the sub-message was written */
            lua_Integer mark = luaL_checkinteger(L, arg++);
            /* The mark has to lie within the bytes written so far, or the subtraction below would
               wrap around. */
            if (mark < 0 || (size_t)mark > b->len) luaL_error(L, "encode bytes failed");
            size_t start = (size_t)mark, len = b->len - start;
            int n = wireVarintSize(len);
            pb_bufreserve(L, b, (size_t)n);
            /* No byte was set aside here, unlike for '(', so the body moves by the full n. With
               mark 10 and length 13, three bytes move to 11, the prefix 3 goes to 10, and the
               length becomes 14. */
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
                pb_bufvarint(L, b, packraw(L, arg));
                break;
            case 'I':
            case 'U':
            case 'i':
            case 'u':
            case 'e':
                v = packint(L, arg, c == 'i' ? "int32" : c == 'u' ? "uint32" : c == 'U' ? "uint64" : "int64");
                /* Keeps the low 32 bits and sign-extends them, so -1 becomes 64 one bits and takes
                   a ten-byte varint, as protobuf encodes a negative int32. */
                if (c == 'i') v = (uint64_t)(int64_t)(int32_t)(uint32_t)v;
                /* Keeps the low 32 bits without sign: 4294967301 is written as 5. */
                if (c == 'u') v = (uint32_t)v;
                pb_bufvarint(L, b, v);
                break;
            case 'j': {
                uint32_t n = (uint32_t)packint(L, arg, "sint32");
                /* Zigzag keeps small negative values short: -1 becomes 1 and 1 becomes 2. */
                pb_bufvarint(L, b, wireZigzag32((int32_t)n));
                break;
            }
            case 'J': {
                uint64_t n = packint(L, arg, "sint64");
                pb_bufvarint(L, b, wireZigzag64((int64_t)n));
                break;
            }
            case 'b':
                /* Follows Lua truth, so the number 0 is written as 1, while nil or a missing
                   argument gives 0. */
                pb_bufvarint(L, b, lua_toboolean(L, arg) ? 1 : 0);
                break;
            case 'd':
                pb_buffixed32(L, b, (uint32_t)packraw(L, arg));
                break;
            case 'x':
            case 'y':
                pb_buffixed32(L, b, (uint32_t)packint(L, arg, c == 'x' ? "fixed32" : "sfixed32"));
                break;
            case 'q':
                pb_buffixed64(L, b, packraw(L, arg));
                break;
            case 'X':
            case 'Y':
                pb_buffixed64(L, b, packint(L, arg, c == 'X' ? "fixed64" : "sfixed64"));
                break;
            case 'f': {
                float x = (float)packnum(L, arg, "float");
                uint32_t u;
                /* Copies the bit pattern; a cast would convert the value to an integer instead. */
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
                /* Raw bytes with no length prefix, in contrast to 's', 't' and 'S' below. */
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
        /* Reached by the value letters alone: brackets take no argument, and '#' has already
           advanced arg itself. */
        ++arg;
    }
    /* A group left open would still have its length byte unfilled. */
    if (level) luaL_error(L, "unmatch '(' in format");
    return arg;
}

static int Bpack(lua_State* L) {
    PbBuffer* b = pb_testbuffer(L, 1);
    if (b) {
        /* Given a buffer, pack appends to it and returns that same buffer. If a later letter
           raises an error, the values before it stay appended. */
        packfmt(L, b, luaL_checkstring(L, 2), 3);
        lua_settop(L, 1);
        return 1;
    }
    int first = lua_istable(L, 1) ? 2 : 1;
    /* the temporary buffer lives in a userdata so that an error cannot leak it */
    b = newbuffer(L);
    packfmt(L, b, luaL_checkstring(L, first), first + 1);
    lua_pushlstring(L, b->data ? (const char*)b->data : "", b->len);
    /* lua_pushlstring has made its own copy, so the storage can go now instead of waiting for
       collection. __gc will still run on this userdata, so wireBufferFree must leave the struct
       fit to be freed again. */
    wireBufferFree(b);
    return 1;
}

/* The buffer and slice objects: a metatable holding the methods (with __len, __tostring and, where
 * given, __gc), and a module table of the same methods that makes a new object when called. */
int pb_openclass(lua_State* L, const char* mt, const luaL_Reg* methods, lua_CFunction gc, lua_CFunction len,
                 lua_CFunction tostr, lua_CFunction make) {
    /* Filled in on the first opening; later ones find the metatable registered and leave it as it
       is. */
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
        /* The metatable is its own __index, so method lookups on an object land in the table that
           holds them. */
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
    }
    lua_pop(L, 1);
    /* The module gets a separate table, so functions a script adds to it don't become methods of
       the objects. */
    lua_newtable(L);
    luaL_register(L, NULL, methods);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, make);
    /* __call passes the module table as argument 1, which is why Bnew skips a leading table. */
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
    return 1;
}

int luaopen_pb_buffer(lua_State* L) {
    static const luaL_Reg methods[] = {{"new", Bnew},
                                       {"delete", Bdelete},
                                       {"reset", Breset},
                                       {"len", Blen},
                                       {"tohex", pb_tohexmethod},
                                       {"fromhex", Bfromhex},
                                       {"result", pb_resultmethod},
                                       {"pack", Bpack},
                                       {NULL, NULL}};
    return pb_openclass(L, PB_BUFFER_MT, methods, Bdelete, Blen, Btostring, Bnew);
}
