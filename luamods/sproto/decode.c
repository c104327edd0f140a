/* The wire to Lua tables. Records of tags the schema does not know are skipped. */
#include <string.h>

#include "lsproto.h"

/* Lives on the C stack of lsproto_decode and owns nothing, so a Lua error may jump out at any
   point without cleanup. The depth counts the structs now open. */
struct decoder {
    lua_State* L;
    int depth;
};

/* luaL_error does not return; callers use this as a plain statement and count on the code after it
   not running. */
static int fail(lua_State* L) {
    return luaL_error(L, "decode error");
}

/* Low word first. The cast comes before the shift, since shifting a 32-bit value by 32 is
   undefined. */
static uint64_t get_u64(const uint8_t* p) {
    return (uint64_t)sp_u32(p) | (uint64_t)sp_u32(p + 4) << 32;
}

/* With decimals the wire holds a scaled integer: at scale 100, 1234 becomes 12.34. Values pass
   through lua_Number, so with a double those beyond 2^53 may lose low bits. */
static void push_integer(lua_State* L, const struct sp_field* f, int64_t v) {
    if (f->decimals > 0)
        lua_pushnumber(L, (lua_Number)v / f->scale);
    else
        lua_pushnumber(L, (lua_Number)v);
}

static void push_double(lua_State* L, const uint8_t* p) {
    /* Assembling the bits first and copying them over keeps this independent of the alignment of
       p. */
    uint64_t bits = get_u64(p);
    lua_Number d;
    memcpy(&d, &bits, 8);
    lua_pushnumber(L, d);
}

static size_t decode_struct(struct decoder* d, const struct sp_type* st, const uint8_t* p, size_t size,
                            int tbl);

/* A nested struct that must use exactly its bytes; pushes its table. */
static void push_struct(struct decoder* d, const struct sp_type* st, const uint8_t* p, size_t size) {
    lua_State* L = d->L;
    lua_createtable(L, 0, st->n);
    /* Leftover bytes inside a nested struct are an error, while the outermost call just reports
       how many it used. */
    if (decode_struct(d, st, p, size, lua_gettop(L)) != size) fail(L);
}

static void decode_integers(lua_State* L, const struct sp_field* f, const uint8_t* p, uint32_t n, int arr) {
    if (n <= 1) return; /* empty, or only the size byte */
    unsigned width = p[0];
    /* The first byte gives the width of the values after it. With n = 9, width 4 yields two values
       and width 8 one; a remainder means a damaged array. */
    if ((width != 4 && width != 8) || (n - 1) % width != 0) fail(L);
    uint32_t count = (n - 1) / width;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* at = p + 1 + (size_t)i * width;
        /* The 32-bit case goes through int32_t to extend the sign: 0xffffffff must become -1, not
           4294967295. */
        int64_t v = width == 4 ? (int64_t)(int32_t)sp_u32(at) : (int64_t)get_u64(at);
        push_integer(L, f, v);
        lua_rawseti(L, arr, (int)i + 1);
    }
}

static void decode_doubles(lua_State* L, const uint8_t* p, uint32_t n, int arr) {
    if (n <= 1) return;
    if (p[0] != 8 || (n - 1) % 8 != 0) fail(L);
    for (uint32_t i = 0; i < (n - 1) / 8; ++i) {
        push_double(L, p + 1 + (size_t)i * 8);
        lua_rawseti(L, arr, (int)i + 1);
    }
}

/* Pushes the array table of field f from its data value. */
static void push_array(struct decoder* d, const struct sp_type* st, const struct sp_field* f,
                       const uint8_t* p, uint32_t n) {
    lua_State* L = d->L;
    lua_newtable(L);
    int arr = lua_gettop(L);
    switch (f->type) {
        case SP_INTEGER:
            decode_integers(L, f, p, n, arr);
            return;
        case SP_DOUBLE:
            decode_doubles(L, p, n, arr);
            return;
        case SP_BOOLEAN:
            /* Booleans take one byte each with no width byte in front, so n is the item count. */
            for (uint32_t i = 0; i < n; ++i) {
                lua_pushboolean(L, p[i] != 0);
                lua_rawseti(L, arr, (int)i + 1);
            }
            return;
        default:
            break;
    }
    int index = 0;
    while (n > 0) {
        /* This test comes first because n is unsigned: with n below 4, the n - 4 in the next check
           would wrap to a huge number and let a bad size through. */
        if (n < 4) fail(L);
        uint32_t size = sp_u32(p);
        if (size > n - 4) fail(L);
        const uint8_t* item = p + 4;
        p += 4 + (size_t)size;
        n -= 4 + size;
        if (f->type == SP_STRING) {
            lua_pushlstring(L, (const char*)item, size);
            lua_rawseti(L, arr, ++index);
            continue;
        }
        push_struct(d, f->st, item, size);
        /* A map entry arrives as a struct whose first field is the key and second the value. The
           pair table is dropped after use, and a repeated key overwrites the earlier value. */
        if (f->map) {
            /* [-1] the {key, value} struct */
            lua_getfield(L, -1, f->st->f[0].name);
            if (lua_isnil(L, -1)) luaL_error(L, "Can't find key field in [%s]", f->name);
            lua_getfield(L, -2, f->st->f[1].name);
            if (lua_isnil(L, -1)) luaL_error(L, "Can't find value field in [%s]", f->name);
            /* The stack holds pair, key, value; rawset takes the top two and the pop removes the
               pair. */
            lua_rawset(L, arr);
            lua_pop(L, 1);
        } else if (f->key >= 0) {
            /* A main-indexed array stores each element under the value of its own key field, so
               the result is not a sequence and duplicates replace each other. */
            const struct sp_field* key = sp_find_field(f->st, f->key);
            lua_getfield(L, -1, key->name);
            if (lua_isnil(L, -1)) luaL_error(L, "Can't find main index (tag=%d) in [%s]", f->key, f->name);
            /* Moves the key beneath the element, the order rawset expects. */
            lua_insert(L, -2);
            lua_rawset(L, arr);
        } else {
            lua_rawseti(L, arr, ++index);
        }
    }
    (void)st;
}

/* Fills the table at tbl; returns the bytes the struct took. */
static size_t decode_struct(struct decoder* d, const struct sp_type* st, const uint8_t* p, size_t size,
                            int tbl) {
    lua_State* L = d->L;
    /* Bounds the C recursion, since nesting is dictated by the input. */
    if (++d->depth > SP_MAX_DEPTH) luaL_error(L, "The table is too deep");
    luaL_checkstack(L, 8, "sproto.core.decode");
    struct sp_reader r;
    struct sp_record rec;
    int got;
    /* Walks the fields alongside the records and does not go back, which needs both in ascending
       tag order. With fields 0, 3, 5, record 1 moves the cursor to field 3 and is skipped; record
       3 then matches there. */
    int cursor = 0;
    if (sp_reader_open(&r, p, size) != 0) fail(L);
    while ((got = sp_reader_next(&r, &rec)) == 1) {
        while (cursor < st->n && st->f[cursor].tag < rec.tag) ++cursor;
        if (cursor == st->n || st->f[cursor].tag != rec.tag) continue;
        const struct sp_field* f = &st->f[cursor];
        /* The name goes on the stack first so that every branch below needs to push just one value
           before the settable at the end. */
        lua_pushstring(L, f->name);
        if (rec.is_inline) {
            if (f->array) fail(L);
            if (f->type == SP_INTEGER)
                push_integer(L, f, rec.value);
            else if (f->type == SP_BOOLEAN)
                lua_pushboolean(L, rec.value != 0);
            else
                fail(L);
        } else if (f->array) {
            /* push_array checks the length itself, as each element type has its own layout. */
            push_array(d, st, f, rec.data, rec.length);
        } else {
            switch (f->type) {
                case SP_INTEGER:
                    if (rec.length == 4)
                        push_integer(L, f, (int32_t)sp_u32(rec.data));
                    else if (rec.length == 8)
                        push_integer(L, f, (int64_t)get_u64(rec.data));
                    else
                        fail(L);
                    break;
                case SP_DOUBLE:
                    if (rec.length != 8) fail(L);
                    push_double(L, rec.data);
                    break;
                case SP_STRING:
                    lua_pushlstring(L, (const char*)rec.data, rec.length);
                    break;
                case SP_STRUCT:
                    push_struct(d, f->st, rec.data, rec.length);
                    break;
                default:
                    fail(L);
            }
        }
        /* Unlike the raw stores into arrays, this respects a __newindex on a table the caller
           supplied. */
        lua_settable(L, tbl);
    }
    /* A malformed record shows up after earlier fields were stored, so a caller's table may be
       left partly filled. */
    if (got < 0) fail(L);
    --d->depth;
    return sp_reader_consumed(&r);
}

/* Takes a type, then a string or a pointer with its size, then an optional table to fill. Without
   a type it returns nothing. */
int lsproto_decode(lua_State* L) {
    struct sp_type* st = lsproto_opt_type(L, 1);
    if (!st) return 0;
    const uint8_t* p;
    size_t size;
    int type = lua_type(L, 2);
    if (type == LUA_TSTRING) {
        p = (const uint8_t*)lua_tolstring(L, 2, &size);
    } else if (type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA) {
        p = (const uint8_t*)lua_touserdata(L, 2);
        lua_Integer n = luaL_checkinteger(L, 3);
        if (n < 0) luaL_argerror(L, 3, "negative size");
        size = (size_t)n;
    } else {
        return luaL_error(L, "Need a string or userdata");
    }
    /* The target may sit at index 3 after a string or 4 after a pointer and size, so the last
       argument is examined instead of a fixed position. */
    int top = lua_gettop(L);
    if (top < 3 || !lua_istable(L, top)) {
        lua_createtable(L, 0, st->n);
        top = lua_gettop(L);
    }
    struct decoder d;
    d.L = L;
    d.depth = 0;
    size_t used = decode_struct(&d, st, p, size, top);
    lua_pushvalue(L, top);
    lua_pushinteger(L, (lua_Integer)used);
    /* Returning the byte count lets the caller accept data that follows the struct. */
    return 2;
}
