/* Lua table -> protobuf bytes, appended to a growable buffer. */
#include <stdarg.h>
#include <string.h>

#include "pb_internal.h"

/* Walks a Lua table along a message type and appends its wire form to a buffer. pb_encode sets up
   this context and calls encodemessage, which passes each field through encodefield to the
   repeated, map or single path; encodesub leads back to encodemessage for nested messages. Scalars
   are first converted by toscalar and then written by writescalar. Helpers take absolute stack
   indexes, because they push values while still using them. A failure is a Lua error that leaves
   all levels at once, with the bytes written so far still in the buffer. */
typedef struct Enc {
    lua_State* L;
    PbState* S;
    PbBuffer* b;
    int level;
    int names; /* stack index of the name cache */
} Enc;

/* Does not return: luaL_argerror raises the message as a complaint about argument 2 of the running
   C function. Callers depend on this and go on as if the value were good. */
static int fielderror(Enc* E, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const char* msg = lua_pushvfstring(E->L, fmt, ap);
    va_end(ap);
    return luaL_argerror(E->L, 2, msg);
}

static const char* tname(Enc* E, int idx) {
    return luaL_typename(E->L, idx);
}

/* Reserves one byte for a length not yet known. It returns an offset, not a pointer, because the
   buffer may move as it grows. */
static size_t beginlen(lua_State* L, PbBuffer* b) {
    pb_bufreserve(L, b, 1);
    b->len++;
    return b->len;
}

/* Fills in the length for beginlen. Up to 127 bytes fit the reserved byte; a body of 300 needs a
   two-byte varint, so it is moved up by one first. Enclosing start offsets lie before this body
   and stay correct. */
static void endlen(lua_State* L, PbBuffer* b, size_t start) {
    size_t len = b->len - start;
    int n = wireVarintSize(len);
    if (n > 1) {
        pb_bufreserve(L, b, (size_t)n - 1);
        memmove(b->data + start + n - 1, b->data + start, len);
        b->len += (size_t)n - 1;
    }
    wireEncodeVarint(b->data + start - 1, len);
}

/* Replaces the value at idx by what the encode hook of t returns (when not nil). */
static void runhook(Enc* E, PbType* t, int idx) {
    lua_State* L = E->L;
    pb_pushstate_env(L);
    lua_getfield(L, -1, "enchooks");
    lua_pushlightuserdata(L, t);
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, idx);
        lua_call(L, 1, 1);
        if (!lua_isnil(L, -1)) {
            /* Copying before lua_replace keeps three values on the stack in every case, which the
               pop below counts on. The stack slot alone changes; the table the value came from
               keeps the original. */
            lua_pushvalue(L, -1);
            lua_replace(L, idx);
        }
    }
    lua_pop(L, 3);
}

static void encodemessage(Enc* E, PbType* t, int idx);

typedef struct Scalar {
    uint64_t u;
    const char* s;
    size_t len;
} Scalar;

/* Returns the integer's 64-bit two's complement pattern. Fractions are cut toward zero, so 2.9
   gives 2 and -2.9 gives -2. */
static uint64_t checkint(Enc* E, PbField* f, int idx) {
    uint64_t v;
    if (lua_type(E->L, idx) == LUA_TNUMBER) {
        double d = lua_tonumber(E->L, idx);
        /* The range test must come before the cast, which is undefined for doubles outside int64.
           NaN fails both comparisons and falls through to pb_toint64. */
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) return (uint64_t)(int64_t)d;
    }
    if (!pb_toint64(E->L, idx, &v))
        fielderror(E, "number/'#number' expected for field '%s', got %s", f->name, tname(E, idx));
    return v;
}

static uint64_t enumvalue(Enc* E, PbField* f, int idx) {
    lua_State* L = E->L;
    int t = lua_type(L, idx);
    uint64_t v;
    /* numbers keep 64 bits, as enums decode */
    if (t == LUA_TNUMBER) return checkint(E, f, idx);
    if (t == LUA_TSTRING) {
        size_t len;
        const char* s = lua_tolstring(L, idx, &len);
        /* Names are tried before integer strings such as "#5"; a field with no linked enum type
           accepts just the latter. */
        PbField* ev = f->ftype ? pb_fieldbyname(f->ftype, s, len) : NULL;
        if (ev) return (uint64_t)(int64_t)(int32_t)ev->number;
        if (pb_parseint(s, len, &v)) return v;
        fielderror(E, "can not encode unknown enum '%s' at field '%s'", s, f->name);
    }
    fielderror(E, "number/string expected at enum field '%s', got %s", f->name, tname(E, idx));
    return 0;
}

/* Converts a scalar value to what goes on the wire. */
static void toscalar(Enc* E, PbField* f, int idx, Scalar* out) {
    lua_State* L = E->L;
    double d;
    uint64_t v;
    out->s = NULL;
    switch (f->type) {
        case T_INT32:
            v = checkint(E, f, idx);
            /* Keeps the low 32 bits and sign-extends them: 4294967295 becomes -1, written as a
               ten-byte varint. */
            out->u = (uint64_t)(int64_t)(int32_t)(uint32_t)v;
            return;
        case T_UINT32:
        case T_FIXED32:
        case T_SFIXED32:
            out->u = (uint32_t)checkint(E, f, idx);
            return;
        case T_SINT32: {
            uint32_t n = (uint32_t)checkint(E, f, idx);
            /* Zigzag keeps small negative numbers short: -1 becomes 1 and 1 becomes 2. */
            out->u = wireZigzag32((int32_t)n);
            return;
        }
        case T_INT64:
        case T_UINT64:
        case T_FIXED64:
        case T_SFIXED64:
            out->u = checkint(E, f, idx);
            return;
        case T_SINT64: {
            uint64_t n = checkint(E, f, idx);
            out->u = wireZigzag64((int64_t)n);
            return;
        }
        case T_BOOL:
            out->u = lua_toboolean(L, idx) ? 1 : 0;
            return;
        case T_ENUM:
            out->u = enumvalue(E, f, idx);
            return;
        case T_FLOAT: {
            if (!pb_tonumber(L, idx, &d))
                fielderror(E, "number/'#number' expected for field '%s', got %s", f->name, tname(E, idx));
            float x = (float)d;
            uint32_t bits;
            /* The raw bits are taken, so 0.0 counts as zero while -0.0 (0x80000000) does not and
               is still written. */
            memcpy(&bits, &x, 4);
            out->u = bits;
            return;
        }
        case T_DOUBLE:
            if (!pb_tonumber(L, idx, &d))
                fielderror(E, "number/'#number' expected for field '%s', got %s", f->name, tname(E, idx));
            memcpy(&out->u, &d, 8);
            return;
        case T_STRING:
        case T_BYTES:
            /* Scalar holds a pointer and not a copy, so the value has to stay on the Lua stack
               until writescalar is done. */
            out->s = pb_tobytes(L, idx, &out->len);
            if (!out->s) fielderror(E, "string expected for field '%s', got %s", f->name, tname(E, idx));
            /* Makes an empty string count as zero for the default test. */
            out->u = out->len;
            return;
        default:
            fielderror(E, "unknown type %s", pb_typename(f->type));
    }
}

static void writescalar(lua_State* L, PbBuffer* b, int type, const Scalar* v) {
    switch (pb_wiretype(type)) {
        case WT_VARINT:
            pb_bufvarint(L, b, v->u);
            break;
        case WT_32BIT:
            pb_buffixed32(L, b, (uint32_t)v->u);
            break;
        case WT_64BIT:
            pb_buffixed64(L, b, v->u);
            break;
        default:
            /* Strings and bytes end up here; toscalar has already refused message and group types. */
            pb_bufvarint(L, b, v->len);
            pb_bufbytes(L, b, v->s, v->len);
            break;
    }
}

static void encodesub(Enc* E, PbField* f, int idx) {
    lua_State* L = E->L;
    /* The hook runs before the type check, so it may turn another kind of value into the table
       needed here. */
    if (E->S->enchooks) runhook(E, f->ftype, idx);
    if (!lua_istable(L, idx)) fielderror(E, "table expected at field '%s', got %s", f->name, tname(E, idx));
    if (f->type == T_GROUP) {
        /* A group is closed by an end tag instead of being preceded by a length, so it needs no
           beginlen. */
        pb_bufvarint(E->L, E->b, ((uint64_t)f->number << 3) | WT_GSTART);
        encodemessage(E, f->ftype, idx);
        pb_bufvarint(E->L, E->b, ((uint64_t)f->number << 3) | WT_GEND);
        return;
    }
    pb_bufvarint(E->L, E->b, ((uint64_t)f->number << 3) | WT_BYTES);
    size_t start = beginlen(E->L, E->b);
    encodemessage(E, f->ftype, idx);
    endlen(E->L, E->b, start);
}

static void encodesingle(Enc* E, PbField* f, int idx, int skipzero) {
    if (f->type == T_MESSAGE || f->type == T_GROUP) {
        encodesub(E, f, idx);
        return;
    }
    if (f->type == T_ENUM && E->S->enchooks && f->ftype) runhook(E, f->ftype, idx);
    Scalar v;
    toscalar(E, f, idx, &v);
    /* Decided before the tag is written, so a skipped field leaves no bytes. Nested messages
       returned earlier: an empty table still produces a tag and a zero length. */
    if (skipzero && v.u == 0) return;
    pb_bufvarint(E->L, E->b, ((uint64_t)f->number << 3) | (uint64_t)pb_wiretype(f->type));
    writescalar(E->L, E->b, f->type, &v);
}

/* Writes each pair as a small message with the key as field 1 and the value as field 2. Zero parts
   are left out, so {[0] = 0} becomes a tag and length 0. */
static void encodemap(Enc* E, PbField* f, int idx) {
    lua_State* L = E->L;
    PbType* et = f->ftype;
    PbField *kf = pb_fieldbynumber(et, 1), *vf = pb_fieldbynumber(et, 2);
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        int top = lua_gettop(L);
        pb_bufvarint(E->L, E->b, ((uint64_t)f->number << 3) | WT_BYTES);
        size_t start = beginlen(E->L, E->b);
        /* the key is copied: converting it in place would confuse lua_next */
        lua_pushvalue(L, top - 1);
        if (kf) encodesingle(E, kf, top + 1, 1);
        if (vf) encodesingle(E, vf, top, 1);
        endlen(E->L, E->b, start);
        /* Drops the value and the key copy but keeps the original key, which lua_next needs to
           continue. */
        lua_settop(L, top - 1);
    }
}

static void encoderepeated(Enc* E, PbField* f, int idx, int proto3) {
    lua_State* L = E->L;
    if (!lua_istable(L, idx)) fielderror(E, "table expected at field '%s', got %s", f->name, tname(E, idx));
    if (f->ftype && f->ftype->kind == PB_MAP) {
        encodemap(E, f, idx);
        return;
    }
    if (f->packed) {
        lua_rawgeti(L, idx, 1);
        int empty = lua_isnil(L, -1);
        lua_pop(L, 1);
        /* An empty proto3 list writes nothing; otherwise an empty packed list becomes a tag with
           length 0. */
        if (empty && proto3) return;
        pb_bufvarint(E->L, E->b, ((uint64_t)f->number << 3) | WT_BYTES);
        size_t start = beginlen(E->L, E->b);
        for (int i = 1;; ++i) {
            lua_rawgeti(L, idx, i);
            /* The first nil ends the list, so elements after a hole are not encoded. */
            if (lua_isnil(L, -1)) break;
            if (f->type == T_ENUM && E->S->enchooks && f->ftype) runhook(E, f->ftype, lua_gettop(L));
            Scalar v;
            toscalar(E, f, lua_gettop(L), &v);
            writescalar(E->L, E->b, f->type, &v);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        endlen(E->L, E->b, start);
        return;
    }
    for (int i = 1;; ++i) {
        lua_rawgeti(L, idx, i);
        if (lua_isnil(L, -1)) break;
        /* Zeros are kept here whatever the syntax, since dropping one would shift the elements
           after it: {0, 7} must stay two elements. */
        encodesingle(E, f, lua_gettop(L), 0);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

static void encodefield(Enc* E, PbField* f, int idx, int proto3) {
    if (f->ftype && f->ftype->dead) return;
    if (f->repeated) {
        encoderepeated(E, f, idx, proto3);
        return;
    }
    /* Oneof members are written even when zero, because their presence tells which member was
       chosen. */
    encodesingle(E, f, idx, proto3 && !f->oneof && !E->S->encode_default_values);
}

static void encodemessage(Enc* E, PbType* t, int idx) {
    lua_State* L = E->L;
    /* Also stops a table that contains itself from recursing without end. An error skips the
       decrement, which is harmless because the context belongs to one pb_encode call. */
    if (++E->level > PB_MAX_LEVEL) luaL_error(L, "too many levels");
    /* Every nesting level leaves values on the Lua stack, so room is requested per level. */
    if (!lua_checkstack(L, 10)) luaL_error(L, "not enough stack space for fields");
    if (t->kind == PB_ENUM) fielderror(E, "unknown type %s", t->name);
    if (E->S->encode_order) {
        /* Ordered mode goes by field number, giving a repeatable field order; the other branch
           follows lua_next, whose order is unspecified. */
        PbField** fields = pb_sortedfields(t);
        for (int i = 0; i < t->nfields; ++i) {
            PbField* f = fields[i];
            pb_pushname(L, E->names, f);
            lua_rawget(L, idx);
            if (!lua_isnil(L, -1)) encodefield(E, f, lua_gettop(L), t->proto3);
            lua_pop(L, 1);
        }
    } else {
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            /* Number keys must not reach pb_fieldbykey: lua_tolstring would turn them into strings
               in place and confuse lua_next. String keys that match no field are ignored. */
            if (lua_type(L, -2) == LUA_TSTRING) {
                PbField* f = pb_fieldbykey(L, t, -2, E->names);
                if (f) encodefield(E, f, lua_gettop(L), t->proto3);
            }
            lua_pop(L, 1);
        }
    }
    --E->level;
}

void pb_encode(lua_State* L, PbState* S, PbType* t, int idx, PbBuffer* b, int tophook) {
    int top = lua_gettop(L);
    pb_pushstate_env(L);
    lua_getfield(L, -1, "names");
    /* The env table is at top + 1 and its name cache at top + 2, an absolute index that stays
       valid as the stack grows. */
    Enc E = {L, S, b, 0, top + 2};
    if (S->enchooks && tophook) runhook(&E, t, idx);
    /* Checked after the hook, which may have replaced the value at idx. */
    luaL_checktype(L, idx, LUA_TTABLE);
    encodemessage(&E, t, idx);
    lua_settop(L, top);
}
