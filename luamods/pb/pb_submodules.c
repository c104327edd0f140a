/* pb.io, pb.conv and pb.unsafe. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "pb_internal.h"

/* Builds the Lua tables for file access, for number conversion and for work on raw pointers. The
   file functions report failures through fileerror as nil, a message and the errno value, which is
   saved first because later calls may change it. The conversions take their bits from convarg, or
   from a Lua number when encoding floating point, and reinterpret them. The pointer functions
   check the kind of their argument with checkptr, take the length from the Lua caller, and hand
   over to the loader, the decoder or the slice module. */
static int fileerror(lua_State* L, const char* fn) {
    int err = errno;
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", fn, strerror(err));
    lua_pushinteger(L, err);
    return 3;
}

static int IOread(lua_State* L) {
    const char* fn = luaL_optstring(L, 1, NULL);
    /* Without a file name standard input is read, and it is left open afterwards. */
    FILE* fp = fn ? fopen(fn, "rb") : stdin;
    if (!fp) return fileerror(L, fn);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, fp)) > 0) luaL_addlstring(&b, chunk, n);
    /* The error flag has to be fetched before fclose, after which fp may not be used. */
    int failed = ferror(fp);
    if (fp != stdin) fclose(fp);
    if (failed) return fileerror(L, fn ? fn : "stdin");
    luaL_pushresult(&b);
    return 1;
}

/* Writes the arguments from index from up to the stack top, and returns 0 at the first short
   write. */
static int writeall(lua_State* L, FILE* fp, int from) {
    for (int i = from, top = lua_gettop(L); i <= top; ++i) {
        size_t len;
        const char* s = pb_checkbytes(L, i, &len);
        if (fwrite(s, 1, len, fp) != len) return 0;
    }
    return 1;
}

static int IOwrite(lua_State* L) {
    writeall(L, stdout, 1);
    fflush(stdout);
    lua_pushboolean(L, 1);
    return 1;
}

static int IOdump(lua_State* L) {
    const char* fn = luaL_checkstring(L, 1);
    FILE* fp = fopen(fn, "wb");
    if (!fp) return fileerror(L, fn);
    int ok = writeall(L, fp, 2);
    /* Buffered data may reach the disk only here, so a failing close counts as a failed write. */
    if (fclose(fp) != 0) ok = 0;
    if (!ok) return fileerror(L, fn);
    lua_pushboolean(L, 1);
    return 1;
}

int luaopen_pb_io(lua_State* L) {
    static const luaL_Reg funcs[] = {{"read", IOread}, {"write", IOwrite}, {"dump", IOdump}, {NULL, NULL}};
    lua_newtable(L);
    luaL_register(L, NULL, funcs);
    return 1;
}

/* Returns argument 1 as 64 raw bits. Strings that Lua itself reads as numbers go through
   pb_toint64 like numbers do; other strings go to pb_parseint, and an error is raised if that
   refuses them. */
static uint64_t convarg(lua_State* L) {
    uint64_t v;
    if (lua_type(L, 1) == LUA_TSTRING && !lua_isnumber(L, 1)) {
        size_t len;
        const char* s = lua_tolstring(L, 1, &len);
        if (!pb_parseint(s, len, &v)) luaL_error(L, "integer format error: '%s'", s);
        return v;
    }
    if (!pb_toint64(L, 1, &v))
        luaL_argerror(L, 1, lua_pushfstring(L, "number/string expected, got %s", luaL_typename(L, 1)));
    return v;
}

/* A 64-bit pattern: as a signed number in number mode (these are no uint64 fields), as the
 * unsigned "#" string in the string modes. */
static void pushbits(lua_State* L, uint64_t v) {
    PbState* S = pb_state(L);
    if (S->int64_mode == 0)
        lua_pushnumber(L, (lua_Number)(int64_t)v);
    else
        pb_pushint64(L, S, (int64_t)v, 1);
}

static int Cint32(lua_State* L) {
    pushbits(L, (uint64_t)(int64_t)(int32_t)(uint32_t)convarg(L));
    return 1;
}

static int Cuint32(lua_State* L) {
    lua_pushnumber(L, (lua_Number)(uint32_t)convarg(L));
    return 1;
}

static int Cencsint32(lua_State* L) {
    uint32_t n = (uint32_t)convarg(L);
    lua_pushnumber(L, (lua_Number)wireZigzag32((int32_t)n));
    return 1;
}

static int Cdecsint32(lua_State* L) {
    uint32_t u = (uint32_t)convarg(L);
    lua_pushnumber(L, (lua_Number)wireUnzigzag32(u));
    return 1;
}

static int Cencsint64(lua_State* L) {
    uint64_t n = convarg(L);
    pushbits(L, wireZigzag64((int64_t)n));
    return 1;
}

static int Cdecsint64(lua_State* L) {
    uint64_t v = convarg(L);
    pb_pushint64(L, pb_state(L), wireUnzigzag64(v), 0);
    return 1;
}

static int Cencfloat(lua_State* L) {
    float x = (float)luaL_checknumber(L, 1);
    uint32_t u;
    /* Copies the bit pattern instead of converting the value: 1.0 gives 3F800000, which is
       1065353216. */
    memcpy(&u, &x, 4);
    lua_pushnumber(L, (lua_Number)u);
    return 1;
}

static int Cdecfloat(lua_State* L) {
    uint32_t u = (uint32_t)convarg(L);
    float x;
    memcpy(&x, &u, 4);
    lua_pushnumber(L, (lua_Number)x);
    return 1;
}

static int Cencdouble(lua_State* L) {
    double x = luaL_checknumber(L, 1);
    uint64_t u;
    memcpy(&u, &x, 8);
    pushbits(L, u);
    return 1;
}

static int Cdecdouble(lua_State* L) {
    uint64_t u = convarg(L);
    double x;
    memcpy(&x, &u, 8);
    lua_pushnumber(L, x);
    return 1;
}

int luaopen_pb_conv(lua_State* L) {
    static const luaL_Reg funcs[] = {{"encode_int32", Cint32},
                                     {"decode_int32", Cint32},
                                     {"encode_uint32", Cuint32},
                                     {"decode_uint32", Cuint32},
                                     {"encode_sint32", Cencsint32},
                                     {"decode_sint32", Cdecsint32},
                                     {"encode_sint64", Cencsint64},
                                     {"decode_sint64", Cdecsint64},
                                     {"encode_float", Cencfloat},
                                     {"decode_float", Cdecfloat},
                                     {"encode_double", Cencdouble},
                                     {"decode_double", Cdecdouble},
                                     {NULL, NULL}};
    lua_newtable(L);
    luaL_register(L, NULL, funcs);
    return 1;
}

static const char* checkptr(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TLIGHTUSERDATA && lua_type(L, idx) != LUA_TUSERDATA)
        luaL_argerror(L, idx, lua_pushfstring(L, "userdata expected, got %s", luaL_typename(L, idx)));
    const char* p = (const char*)lua_touserdata(L, idx);
    if (!p) luaL_argerror(L, idx, "userdata expected, got NULL pointer");
    return p;
}

static size_t checklen(lua_State* L, int idx) {
    lua_Integer n = luaL_checkinteger(L, idx);
    if (n < 0) luaL_argerror(L, idx, "length must not be negative");
    return (size_t)n;
}

static int Uload(lua_State* L) {
    const char* p = checkptr(L, 1);
    size_t len = checklen(L, 2), pos = 0;
    int ok = pb_loaddata(L, pb_state(L), p, len, &pos);
    lua_pushboolean(L, ok);
    lua_pushinteger(L, (lua_Integer)pos);
    return 2;
}

static int Udecode(lua_State* L) {
    PbState* S = pb_state(L);
    size_t nlen;
    const char* name = luaL_checklstring(L, 1, &nlen);
    PbType* t = pb_findtype(L, name, nlen);
    if (!t) return luaL_argerror(L, 1, lua_pushfstring(L, "type '%s' does not exists", name));
    const char* p = checkptr(L, 2);
    size_t len = checklen(L, 3);
    if (lua_isnoneornil(L, 4)) {
        lua_settop(L, 3);
        lua_newtable(L);
    } else {
        luaL_checktype(L, 4, LUA_TTABLE);
        lua_settop(L, 4);
    }
    pb_decode(L, S, t, p, len, 4, 1);
    return 1;
}

static int Uslice(lua_State* L) {
    const char* p = checkptr(L, 1);
    size_t len = checklen(L, 2);
    lua_settop(L, 0);
    lua_pushcfunction(L, luaopen_pb_slice);
    lua_call(L, 0, 1);
    lua_getfield(L, -1, "new");
    lua_pushlstring(L, p, len);
    lua_call(L, 1, 1);
    return 1;
}

/* Returns an address and a length. The address holds no reference to argument 1, so the caller
   must keep that value alive while using it. */
static int Utouserdata(lua_State* L) {
    size_t len = 0;
    const char* s = pb_tobytes(L, 1, &len);
    lua_pushlightuserdata(L, (void*)s);
    lua_pushinteger(L, (lua_Integer)(s ? len : 0));
    return 2;
}

static int Uuse(lua_State* L) {
    static const char* const opts[] = {"global", "local", NULL};
    int global = luaL_checkoption(L, 1, NULL, opts) == 0;
    /* every Lua state keeps its own databases: "global" is the one given to setdefault in it */
    lua_pushboolean(L, pb_usestate(L, global));
    return 1;
}

int luaopen_pb_unsafe(lua_State* L) {
    static const luaL_Reg funcs[] = {{"load", Uload},   {"decode", Udecode},
                                     {"slice", Uslice}, {"touserdata", Utouserdata},
                                     {"use", Uuse},     {NULL, NULL}};
    lua_newtable(L);
    luaL_register(L, NULL, funcs);
    return 1;
}
