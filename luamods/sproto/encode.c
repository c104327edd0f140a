/* Lua tables to the wire: a struct is its record count, its records and its data part. */
#include <math.h>
#include <string.h>

#include "lsproto.h"

/* The output so far is the first len bytes of buf. Errors go through scratch_error with the
   buffer, and anything that must outlive a grow is kept as an offset. */
struct encoder {
    lua_State* L;
    struct scratch buf;
    size_t len;
    int depth;
};

/* Writes the low byte first whatever the host's byte order, matching how the decoder joins the
   words. */
static void put_u32(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

static void put_u64(unsigned char* p, uint64_t v) {
    put_u32(p, (uint32_t)v);
    put_u32(p + 4, (uint32_t)(v >> 32));
}

/* Returns the start of n new bytes, which the caller must fill. The buffer may move, so the
   pointer holds until the next grow. */
static unsigned char* grow(struct encoder* e, size_t n) {
    scratch_reserve(&e->buf, e->len + n);
    unsigned char* p = e->buf.p + e->len;
    e->len += n;
    return p;
}

/* A double as a 64-bit integer, truncated toward zero; out of range (and nan) gives
   0x8000000000000000, as the hardware conversion does, without undefined behaviour. */
static int64_t to_int64(lua_Number d) {
    /* The upper bound is strict because 2^63 is a valid double but one more than the largest
       int64. NaN fails both comparisons and falls through. */
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) return (int64_t)d;
    return INT64_MIN;
}

static const char* type_of(lua_State* L, int index) {
    return lua_typename(L, lua_type(L, index));
}

/* Reads the value on top of the stack and leaves it there. The index serves the error text alone:
   0 for a single field, the position from 1 for an array item. Strings that look like numbers pass
   lua_isnumber and are converted. */
static int64_t check_integer(struct encoder* e, const struct sp_type* st, const struct sp_field* f,
                             int index) {
    lua_State* L = e->L;
    if (!lua_isnumber(L, -1)) {
        if (f->decimals > 0)
            scratch_error(&e->buf, "%s.%s[%d] is not a number (Is a %s)", st->name, f->name, index,
                          type_of(L, -1));
        scratch_error(&e->buf, "%s.%s[%d] is not an integer (Is a %s)", st->name, f->name, index,
                      type_of(L, -1));
    }
    lua_Number d = lua_tonumber(L, -1);
    /* Rounding makes up for binary fractions: at scale 100, 0.29 becomes 28.999999999999996, which
       truncation would store as 28. Without decimals the fraction is cut, so 3.7 gives 3. */
    if (f->decimals > 0) d = round(d * f->scale);
    return to_int64(d);
}

static lua_Number check_double(struct encoder* e, const struct sp_type* st, const struct sp_field* f,
                               int index) {
    lua_State* L = e->L;
    if (!lua_isnumber(L, -1))
        scratch_error(&e->buf, "%s.%s[%d] is not a number (Is a %s)", st->name, f->name, index,
                      type_of(L, -1));
    return lua_tonumber(L, -1);
}

static int check_boolean(struct encoder* e, const struct sp_type* st, const struct sp_field* f, int index) {
    lua_State* L = e->L;
    if (!lua_isboolean(L, -1))
        scratch_error(&e->buf, "%s.%s[%d] is not a boolean (Is a %s)", st->name, f->name, index,
                      type_of(L, -1));
    return lua_toboolean(L, -1);
}

static void write_string(struct encoder* e, const struct sp_type* st, const struct sp_field* f, int index) {
    lua_State* L = e->L;
    /* lua_isstring would accept numbers as well; this test refuses them. */
    if (lua_type(L, -1) != LUA_TSTRING)
        scratch_error(&e->buf, "%s.%s[%d] is not a string (Is a %s)", st->name, f->name, index,
                      type_of(L, -1));
    size_t n;
    const char* s = lua_tolstring(L, -1, &n);
    /* Tested before growing, so the length added to the buffer is already bounded. */
    if (n > SP_MAX_SIZE) scratch_error(&e->buf, "object is too large (>%d)", (int)SP_MAX_SIZE);
    unsigned char* p = grow(e, 4 + n);
    put_u32(p, (uint32_t)n);
    memcpy(p + 4, s, n);
}

/* Having a metatable is enough; __index is not looked for, so reading a field may still raise an
   error. */
static int indexable(lua_State* L, int index) {
    if (lua_istable(L, index)) return 1;
    if (!lua_getmetatable(L, index)) return 0;
    lua_pop(L, 1);
    return 1;
}

static void encode_struct(struct encoder* e, const struct sp_type* st, int tbl);

/* A nested struct as a data value: its length, then the struct. */
static void write_struct(struct encoder* e, const struct sp_type* st, const struct sp_field* f, int index) {
    lua_State* L = e->L;
    if (!indexable(L, -1))
        scratch_error(&e->buf, "%s.%s[%d] is not a table (Is a %s)", st->name, f->name, index,
                      type_of(L, -1));
    /* An offset and not a pointer, because encoding the struct can move the buffer. */
    size_t at = e->len;
    grow(e, 4);
    encode_struct(e, f->st, lua_gettop(L));
    /* The length leaves out its own four bytes: with at = 10 and len = 30 it is 16. */
    put_u32(e->buf.p + at, (uint32_t)(e->len - at - 4));
}

static void write_integers(struct encoder* e, const struct sp_type* st, const struct sp_field* f, int tbl,
                           int raw) {
    lua_State* L = e->L;
    size_t start = e->len; /* the size byte goes here */
    /* Values are written eight bytes wide at first, since whether they all fit 32 bits is known
       only at the end. */
    grow(e, 1);
    int wide = 0;
    int n = 0;
    for (;;) {
        /* The raw read is chosen when the table has no metatable; otherwise gettable lets __index
           supply the items. */
        if (raw)
            lua_rawgeti(L, tbl, n + 1);
        else {
            lua_pushinteger(L, n + 1);
            lua_gettable(L, tbl);
        }
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        ++n;
        int64_t v = check_integer(e, st, f, n);
        lua_pop(L, 1);
        /* One value outside the 32-bit range forces eight bytes on the whole array, as there is a
           single size byte. */
        if (v != (int32_t)v) wide = 1;
        put_u64(grow(e, 8), (uint64_t)v);
    }
    if (n == 0) {
        /* Takes the size byte back, so an empty array has length zero. */
        e->len = start;
        return;
    }
    unsigned char* p = e->buf.p + start;
    if (wide) {
        p[0] = 8;
        return;
    }
    p[0] = 4;
    /* Every value fits 32 bits: keep the low halves, in place. */
    for (int i = 0; i < n; ++i) memmove(p + 1 + 4 * i, p + 1 + 8 * i, 4);
    e->len = start + 1 + 4 * (size_t)n;
}

static void write_array_items(struct encoder* e, const struct sp_type* st, const struct sp_field* f, int tbl,
                              int raw) {
    lua_State* L = e->L;
    size_t start = e->len;
    /* Doubles carry the same leading size byte as integers; the other types here start with their
       first item. */
    if (f->type == SP_DOUBLE) grow(e, 1)[0] = 8;
    for (int n = 1;; ++n) {
        if (raw)
            lua_rawgeti(L, tbl, n);
        else {
            lua_pushinteger(L, n);
            lua_gettable(L, tbl);
        }
        /* The first nil ends the array, so items after a hole are not written. */
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            /* With no items, this undoes the size byte of a double array and changes nothing for
               the other types. */
            if (n == 1) e->len = start;
            return;
        }
        switch (f->type) {
            case SP_BOOLEAN:
                grow(e, 1)[0] = (unsigned char)check_boolean(e, st, f, n);
                break;
            case SP_DOUBLE: {
                lua_Number d = check_double(e, st, f, n);
                uint64_t bits;
                memcpy(&bits, &d, 8);
                put_u64(grow(e, 8), bits);
                break;
            }
            case SP_STRING:
                write_string(e, st, f, n);
                break;
            default:
                write_struct(e, st, f, n);
                break;
        }
        lua_pop(L, 1);
    }
}

/* The values of a main-indexed array, or the pairs of a map, through next or __pairs. */
static void write_pairs(struct encoder* e, const struct sp_type* st, const struct sp_field* f, int tbl) {
    lua_State* L = e->L;
    const struct sp_type* element = f->st;
    /* Pushes the metamethod only if there is one, so the stack differs between the two paths until
       the loop ends. */
    int custom = luaL_getmetafield(L, tbl, "__pairs");
    int iter = 0;
    if (custom) {
        lua_pushvalue(L, tbl);
        lua_call(L, 1, 3);
        iter = lua_gettop(L) - 2; /* function, state, control */
    } else {
        /* A nil key makes lua_next start from the beginning. Its order is unspecified, so equal
           tables can encode to different bytes. */
        lua_pushnil(L);
    }
    for (int n = 1;; ++n) {
        if (custom) {
            lua_pushvalue(L, iter);
            lua_pushvalue(L, iter + 1);
            lua_pushvalue(L, iter + 2);
            lua_call(L, 2, 2);
            /* A nil key ends the iteration, as in a generic for loop. */
            if (lua_isnil(L, -2)) {
                lua_pop(L, 2);
                break;
            }
            /* The key becomes the next control value at once, while the original stays below the
               value for the map case to read. */
            lua_pushvalue(L, -2);
            lua_replace(L, iter + 2);
        } else if (!lua_next(L, tbl)) {
            break;
        }
        /* [-2] key, [-1] value */
        if (f->map) {
            /* Wraps the pair in a table under the names the schema gives its two fields, so that
               write_struct can treat it like any element. The table then takes the place of the
               value, leaving the stack as deep as before. */
            lua_createtable(L, 0, 2);
            lua_pushvalue(L, -3);
            lua_setfield(L, -2, element->f[0].name);
            lua_pushvalue(L, -2);
            lua_setfield(L, -2, element->f[1].name);
            lua_replace(L, -2);
        }
        write_struct(e, st, f, n);
        lua_pop(L, custom ? 2 : 1); /* lua_next wants the key back */
    }
    /* Drops function, state and control. In the other path lua_next has already popped its last
       key. */
    if (custom) lua_pop(L, 3);
}

static void write_array(struct encoder* e, const struct sp_type* st, const struct sp_field* f) {
    lua_State* L = e->L;
    int tbl = lua_gettop(L);
    int table = lua_istable(L, tbl);
    /* lua_getmetatable pushes nothing when it returns 0, so the pop on the next line is needed
       just for tables that have one. */
    int raw = table && !lua_getmetatable(L, tbl);
    if (table && !raw) lua_pop(L, 1);
    if (!table) {
        /* A value that is not a table is accepted on the strength of __pairs, though plain arrays
           are then read by index and end at the first nil. */
        if (luaL_getmetafield(L, tbl, "__pairs"))
            lua_pop(L, 1);
        else
            scratch_error(&e->buf, "%s.%s(1) should be a table or an userdata with metamethods (Is a %s)",
                          st->name, f->name, type_of(L, tbl));
    }
    size_t at = e->len;
    grow(e, 4);
    /* This test has to come before the others, or keyed arrays and maps would be read by number. */
    if (f->type == SP_STRUCT && (f->key >= 0 || f->map))
        write_pairs(e, st, f, tbl);
    else if (f->type == SP_INTEGER)
        write_integers(e, st, f, tbl, raw);
    else
        write_array_items(e, st, f, tbl, raw);
    put_u32(e->buf.p + at, (uint32_t)(e->len - at - 4));
}

static void encode_struct(struct encoder* e, const struct sp_type* st, int tbl) {
    lua_State* L = e->L;
    if (++e->depth > SP_MAX_DEPTH) scratch_error(&e->buf, "The table is too deep");
    luaL_checkstack(L, 12, "sproto.core.encode");
    size_t header = e->len;
    /* Two bytes for the count and two per record, at the most the type can need. The data follows
       directly, so values can be appended before the number of records is known. max_records must
       therefore include skip records. */
    size_t reserved = 2 + 2 * (size_t)st->max_records;
    grow(e, reserved);
    int records = 0;
    int last = -1;
    /* Fields must be in ascending tag order, because the gaps below are computed from the previous
       tag. */
    for (int i = 0; i < st->n; ++i) {
        const struct sp_field* f = &st->f[i];
        lua_getfield(L, tbl, f->name);
        /* A missing field leaves no record of its own; the next field present covers it with a
           skip. */
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        unsigned value = 0; /* the record: 0 for a data value */
        if (f->array) {
            write_array(e, st, f);
        } else {
            switch (f->type) {
                case SP_INTEGER: {
                    int64_t v = check_integer(e, st, f, 0);
                    if (v >= 0 && v < 0x7fff) {
                        /* Small values sit in the record as even numbers, shifted by one to keep 0
                           free for data: 5 becomes 12. The largest, 0x7ffe, gives 0xfffe and just
                           fits 16 bits. */
                        value = (unsigned)(v + 1) * 2;
                    } else if (v == (int32_t)v) {
                        unsigned char* p = grow(e, 8);
                        put_u32(p, 4);
                        put_u32(p + 4, (uint32_t)v);
                    } else {
                        unsigned char* p = grow(e, 12);
                        put_u32(p, 8);
                        put_u64(p + 4, (uint64_t)v);
                    }
                    break;
                }
                case SP_BOOLEAN:
                    /* The same coding as inline integers: false is 0 and gives 2, true is 1 and
                       gives 4. */
                    value = check_boolean(e, st, f, 0) ? 4 : 2;
                    break;
                case SP_DOUBLE: {
                    lua_Number d = check_double(e, st, f, 0);
                    uint64_t bits;
                    memcpy(&bits, &d, 8);
                    unsigned char* p = grow(e, 12);
                    put_u32(p, 8);
                    put_u64(p + 4, bits);
                    break;
                }
                case SP_STRING:
                    write_string(e, st, f, 0);
                    break;
                default:
                    write_struct(e, st, f, 0);
                    break;
            }
        }
        lua_pop(L, 1);
        /* Taken after the value was written, as that may have moved the buffer. */
        unsigned char* rec = e->buf.p + header + 2;
        /* Odd records stand for skipped tags. From tag 1 to tag 5 the gap is 3, stored as 5;
           adjacent tags give 0 and no skip. Starting last at -1 makes tag 0 need none either. */
        for (int gap = f->tag - last - 1; gap > 0; gap -= SP_MAX_SKIP) {
            int skip = gap < SP_MAX_SKIP ? gap : SP_MAX_SKIP;
            unsigned r = (unsigned)skip * 2 - 1;
            rec[2 * records] = (unsigned char)r;
            rec[2 * records + 1] = (unsigned char)(r >> 8);
            ++records;
        }
        rec[2 * records] = (unsigned char)value;
        rec[2 * records + 1] = (unsigned char)(value >> 8);
        ++records;
        last = f->tag;
    }
    unsigned char* p = e->buf.p + header;
    p[0] = (unsigned char)records;
    p[1] = (unsigned char)(records >> 8);
    size_t used = 2 + 2 * (size_t)records;
    if (used < reserved) {
        /* Closes the space of unused records. With max_records 4 the header took 10 bytes; two
           records use 6, so the data moves down by 4. */
        memmove(p + used, p + reserved, e->len - header - reserved);
        e->len -= reserved - used;
    }
    --e->depth;
}

int lsproto_encode(lua_State* L) {
    struct sp_type* st = lsproto_opt_type(L, 1);
    if (!st) {
        /* Without a type, nil is the one value accepted, and it encodes to an empty string. */
        luaL_checktype(L, 2, LUA_TNIL);
        lua_pushliteral(L, "");
        return 1;
    }
    if (!indexable(L, 2)) luaL_typerror(L, 2, "table");
    /* Fixes the table at index 2 and drops extra arguments before the scratch buffer is opened. */
    lua_settop(L, 2);
    struct encoder e;
    e.L = L;
    e.len = 0;
    e.depth = 0;
    scratch_open(L, &e.buf, SP_MAX_SIZE);
    encode_struct(&e, st, 2);
    lua_pushlstring(L, (const char*)e.buf.p, e.len);
    /* Closed after the push, since Lua copies the bytes into its own string. */
    scratch_close(&e.buf);
    return 1;
}
