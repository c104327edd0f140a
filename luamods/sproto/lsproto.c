/* The sproto.core module table: schema objects, protocols, defaults, slots and packing. */
#include "lsproto.h"

#include <string.h>

#include "sproto_core.h"

/* Compares the pointer with the live list before anything reads through it, so a full userdata or
   an unknown address raises `message`. luaL_error does not return, so the caller gets a live
   object. */
static struct sproto* check_sproto(lua_State* L, int index, const char* message) {
    struct sproto* sp = (struct sproto*)lua_touserdata(L, index);
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA || !sp_is_live(sp)) luaL_error(L, "%s", message);
    return sp;
}

static struct sp_type* check_type(lua_State* L, int index) {
    struct sp_type* st = (struct sp_type*)lua_touserdata(L, index);
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA || !sp_is_live_type(st))
        luaL_error(L, "Need a sproto_type object");
    return st;
}

/* The NULL light userdata is what lprotocol returns for a response that carries no type, so it
   passes here like nil. Anything else must be a live type. */
struct sp_type* lsproto_opt_type(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return NULL;
    if (lua_type(L, index) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == NULL) return NULL;
    return check_type(L, index);
}

/* An invalid bundle returns nothing to Lua, while lack of memory raises an error. The bundle
   string may be collected afterwards, as the schema copies its names. */
static int lnewproto(lua_State* L) {
    size_t size;
    const char* bundle = luaL_checklstring(L, 1, &size);
    int nomem;
    struct sproto* sp = sp_create(bundle, size, &nomem);
    if (nomem) return luaL_error(L, "not enough memory");
    if (!sp) return 0;
    lua_pushlightuserdata(L, sp);
    return 1;
}

/* The types live in the schema's block, so pointers from querytype and protocol die with it. */
static int ldeleteproto(lua_State* L) {
    sp_release(check_sproto(L, 1, "Need a sproto object"));
    return 0;
}

static int ldumpproto(lua_State* L) {
    sp_dump(check_sproto(L, 1, "Need a sproto_type object"));
    return 0;
}

static int lquerytype(lua_State* L) {
    struct sproto* sp = check_sproto(L, 1, "Need a sproto object");
    struct sp_type* st = sp_find_type(sp, luaL_checkstring(L, 2));
    if (!st) return 0;
    lua_pushlightuserdata(L, st);
    return 1;
}

static void push_type(lua_State* L, struct sp_type* st) {
    if (st)
        lua_pushlightuserdata(L, st);
    else
        lua_pushnil(L);
}

static int lprotocol(lua_State* L) {
    struct sproto* sp = check_sproto(L, 1, "Need a sproto object");
    struct sp_protocol* p;
    /* The exact Lua type decides: the string "12" is looked up as a name, not as tag 12. */
    int type = lua_type(L, 2);
    if (type == LUA_TNUMBER) {
        lua_Number tag = lua_tonumber(L, 2);
        /* The range test comes first because converting an out-of-range number to int is
           undefined; written this way it also refuses NaN. The second test refuses fractions such
           as 1.5. */
        if (!(tag >= 0 && tag <= 0x7fffffff) || (lua_Number)(int)tag != tag) return 0;
        p = sp_find_protocol_by_tag(sp, (int)tag);
        if (!p) return 0;
        lua_pushstring(L, p->name);
    } else if (type == LUA_TSTRING) {
        p = sp_find_protocol_by_name(sp, lua_tostring(L, 2));
        if (!p) return 0;
        lua_pushinteger(L, p->tag);
    } else {
        return luaL_error(L, "Should be number or string");
    }
    push_type(L, p->request);
    /* Three cases for the script to tell apart: a type, NULL light userdata for a confirmation
       without content, and nil for no response. */
    if (p->response)
        lua_pushlightuserdata(L, p->response);
    else if (p->confirm)
        lua_pushlightuserdata(L, NULL);
    else
        lua_pushnil(L);
    return 3;
}

static int lsaveproto(lua_State* L) {
    struct sproto* sp = check_sproto(L, 1, "Need a sproto object");
    lua_Integer slot = luaL_optinteger(L, 2, 0);
    /* The range is tested before the cast, so a large value cannot wrap into a valid slot; -1
       makes sp_save_slot refuse it. */
    if (sp_save_slot(slot >= 0 && slot < SP_SLOTS ? (int)slot : -1, sp) != 0)
        return luaL_error(L, "Invalid global slot index %d", (int)slot);
    return 0;
}

static int lloadproto(lua_State* L) {
    lua_Integer slot = luaL_optinteger(L, 1, 0);
    if (slot < 0 || slot >= SP_SLOTS) return luaL_error(L, "Invalid global slot index %d", (int)slot);
    struct sproto* sp = sp_load_slot((int)slot);
    if (!sp) return luaL_error(L, "nil sproto at index %d", (int)slot);
    lua_pushlightuserdata(L, sp);
    return 1;
}

/* Plain value defaults, and the element default of an array. */
static void push_default(lua_State* L, const struct sp_field* f, int element) {
    switch (f->type) {
        case SP_INTEGER:
            lua_pushnumber(L, 0);
            break;
        case SP_BOOLEAN:
            lua_pushboolean(L, 0);
            break;
        case SP_DOUBLE:
            lua_pushnumber(L, 0.0);
            break;
        case SP_STRING:
            lua_pushliteral(L, "");
            break;
        default:
            /* A struct element is named by a plain string, a single struct by a table: type Foo
               gives "Foo" or {__type = "Foo"}. */
            if (element) {
                lua_pushstring(L, f->st->name);
            } else {
                lua_createtable(L, 0, 1);
                lua_pushstring(L, f->st->name);
                lua_setfield(L, -2, "__type");
            }
    }
}

int lsproto_default(lua_State* L) {
    struct sp_type* st = check_type(L, 1);
    lua_createtable(L, 0, st->n);
    for (int i = 0; i < st->n; ++i) {
        const struct sp_field* f = &st->f[i];
        /* An array of integers named ids becomes ids = {__array = 0}, which shows the element type
           while holding no elements. */
        if (f->array) {
            lua_createtable(L, 0, 1);
            push_default(L, f, 1);
            lua_setfield(L, -2, "__array");
        } else {
            push_default(L, f, 0);
        }
        lua_setfield(L, -2, f->name);
    }
    return 1;
}

/* Takes a string, or a userdata at argument 1 with its byte count at 2. The result points into the
   argument and is not a copy. */
static const uint8_t* check_bytes(lua_State* L, size_t* size) {
    int type = lua_type(L, 1);
    if (type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA) {
        lua_Integer n = luaL_checkinteger(L, 2);
        if (n < 0) luaL_argerror(L, 2, "negative size");
        *size = (size_t)n;
        return (const uint8_t*)lua_touserdata(L, 1);
    }
    return (const uint8_t*)luaL_checklstring(L, 1, size);
}

static int lpack(lua_State* L) {
    size_t size;
    const uint8_t* src = check_bytes(L, &size);
    struct scratch buf;
    /* The worst case is reserved up front, since sp_pack is given no capacity to check against. */
    size_t bound = sp_pack_bound(size);
    scratch_open(L, &buf, bound);
    scratch_reserve(&buf, bound);
    size_t n = sp_pack(src, size, buf.p);
    lua_pushlstring(L, (const char*)buf.p, n);
    scratch_close(&buf);
    return 1;
}

static int lunpack(lua_State* L) {
    size_t size;
    const uint8_t* src = check_bytes(L, &size);
    /* A first run without output checks the stream and gives the size, so the second run can write
       into a buffer that is already large enough. */
    long long n = sp_unpack(src, size, NULL, 0);
    if (n < 0) return luaL_error(L, "Invalid unpack stream");
    struct scratch buf;
    scratch_open(L, &buf, SP_MAX_SIZE + 8);
    scratch_reserve(&buf, (size_t)n);
    sp_unpack(src, size, buf.p, buf.cap);
    lua_pushlstring(L, (const char*)buf.p, (size_t)n);
    scratch_close(&buf);
    return 1;
}

/* A function whose first upvalue is its reusable buffer. */
static void set_buffered(lua_State* L, const char* name, lua_CFunction fn) {
    lua_pushnil(L); /* made on first use */
    /* Each closure gets an upvalue of its own, so encode, pack and unpack do not share a buffer. */
    lua_pushcclosure(L, fn, 1);
    lua_setfield(L, -2, name);
}

int luaopen_sproto_core(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"newproto", lnewproto},      {"deleteproto", ldeleteproto},
        {"dumpproto", ldumpproto},    {"querytype", lquerytype},
        {"decode", lsproto_decode},   {"protocol", lprotocol},
        {"loadproto", lloadproto},    {"saveproto", lsaveproto},
        {"default", lsproto_default}, {NULL, NULL},
    };
    lua_newtable(L);
    luaL_register(L, NULL, functions);
    set_buffered(L, "encode", lsproto_encode);
    set_buffered(L, "pack", lpack);
    set_buffered(L, "unpack", lunpack);
    /* Registered for require without a global, as 5.2 and later modules are. */
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    /* _LOADED is what require consults; the module table sits just below it on the stack and is
       left on top by the pop. */
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, "sproto.core");
    }
    lua_pop(L, 1);
    return 1;
}
