/* protobuf bytes -> Lua table, with the defaults of the chosen mode filled in. */
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "pb_internal.h"

typedef struct Dec {
    lua_State* L;
    PbState* S;
    const uint8_t* start;
    int level;
    int names;    /* stack index of the name cache */
    int defaults; /* stack index of the defaults cache */
    int arraymt;  /* stack index of the metatable of decoded arrays (or nil) */
    int mapmt;    /* and of decoded maps */
    int tophook;  /* whether the hook of the outermost type runs */
} Dec;

static void applydefaults(Dec* D, PbType* t, int tbl, uint64_t seen);

static int offset(Dec* D, const uint8_t* p) {
    return (int)(p - D->start) + 1;
}

static void mismatch(Dec* D, PbField* f, int wt, const uint8_t* p) {
    luaL_error(D->L, "type mismatch for %s%sfield '%s' at offset %d, %s expected for type %s, got %s",
               f->packed ? "packed " : "", f->repeated ? "repeated " : "", f->name, offset(D, p),
               pb_wirename(pb_wiretype(f->type)), pb_typename(f->type), pb_wirename(wt));
}

static void runhook(Dec* D, PbType* t) {
    lua_State* L = D->L;
    pb_pushstate_env(L);
    lua_getfield(L, -1, "hooks");
    lua_pushlightuserdata(L, t);
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, -4);
        lua_call(L, 1, 1);
        if (!lua_isnil(L, -1))
            lua_replace(L, -4);
        else
            lua_pop(L, 1);
        lua_pop(L, 2);
    } else {
        lua_pop(L, 3);
    }
}

/* Enum numbers are read in 64 bits, as protobuf peers write them; a number without a name
 * follows the int64 option. */
static void pushenum(Dec* D, PbType* et, int64_t v) {
    if (!D->S->enum_as_value && et) {
        PbField* ev = pb_fieldbynumber(et, v);
        if (ev) {
            pb_pushname(D->L, D->names, ev);
            return;
        }
    }
    pb_pushint64(D->L, D->S, v, 0);
}

static void decodemessage(Dec* D, PbType* t, const uint8_t* p, const uint8_t* e, int tbl);

/* Offsets in errors count from the start of the message (or packed record) being read. */
static const uint8_t* enterbytes(Dec* D, const uint8_t* p) {
    const uint8_t* outer = D->start;
    D->start = p;
    return outer;
}

static void decodenested(Dec* D, PbType* t, const uint8_t* p, const uint8_t* e, int tbl) {
    const uint8_t* outer = enterbytes(D, p);
    decodemessage(D, t, p, e, tbl);
    D->start = outer;
}

static const uint8_t* readbytes(Dec* D, const uint8_t* p, const uint8_t* e, size_t* len) {
    uint64_t v;
    size_t n = wireVarint(p, e, &v);
    if (!n) luaL_error(D->L, "invalid bytes length: 0 (at offset %d)", offset(D, p));
    if (v > (uint64_t)(e - p - n))
        luaL_error(D->L, "unfinished bytes (len %d at offset %d)", (int)v, offset(D, p + n));
    *len = (size_t)v;
    return p + n;
}

/* Decodes one value of f at p (the wire type already checked) and pushes it. */
static const uint8_t* readvalue(Dec* D, PbField* f, const uint8_t* p, const uint8_t* e) {
    lua_State* L = D->L;
    uint64_t v;
    size_t n;
    switch (pb_wiretype(f->type)) {
        case WT_VARINT:
            n = wireVarint(p, e, &v);
            if (!n) luaL_error(L, "invalid varint value at offset %d", offset(D, p));
            p += n;
            switch (f->type) {
                case T_INT32:
                    lua_pushnumber(L, (lua_Number)(int32_t)(uint32_t)v);
                    break;
                case T_UINT32:
                    lua_pushnumber(L, (lua_Number)(uint32_t)v);
                    break;
                case T_SINT32: {
                    uint32_t u = (uint32_t)v;
                    lua_pushnumber(L, (lua_Number)wireUnzigzag32(u));
                    break;
                }
                case T_INT64:
                    pb_pushint64(L, D->S, (int64_t)v, 0);
                    break;
                case T_UINT64:
                    pb_pushint64(L, D->S, (int64_t)v, 1);
                    break;
                case T_SINT64:
                    pb_pushint64(L, D->S, wireUnzigzag64(v), 0);
                    break;
                case T_BOOL:
                    lua_pushboolean(L, v != 0);
                    break;
                default:
                    pushenum(D, f->ftype, (int64_t)v);
                    if (D->S->hooks && f->ftype) runhook(D, f->ftype);
                    break;
            }
            return p;
        case WT_32BIT: {
            if (e - p < 4) luaL_error(L, "invalid fixed32 value at offset %d", offset(D, p));
            uint32_t u = wireFixed32(p);
            if (f->type == T_FLOAT) {
                float x;
                memcpy(&x, &u, 4);
                lua_pushnumber(L, (lua_Number)x);
            } else if (f->type == T_SFIXED32) {
                lua_pushnumber(L, (lua_Number)(int32_t)u);
            } else {
                lua_pushnumber(L, (lua_Number)u);
            }
            return p + 4;
        }
        case WT_64BIT: {
            if (e - p < 8) luaL_error(L, "invalid fixed64 value at offset %d", offset(D, p));
            uint64_t u = wireFixed64(p);
            if (f->type == T_DOUBLE) {
                double x;
                memcpy(&x, &u, 8);
                lua_pushnumber(L, x);
            } else {
                pb_pushint64(L, D->S, (int64_t)u, f->type == T_FIXED64);
            }
            return p + 8;
        }
        case WT_BYTES: {
            size_t len;
            p = readbytes(D, p, e, &len);
            if (f->type == T_MESSAGE) {
                lua_createtable(L, 0, f->ftype->nfields);
                decodenested(D, f->ftype, p, p + len, lua_gettop(L));
            } else {
                lua_pushlstring(L, (const char*)p, len);
            }
            return p + len;
        }
        case WT_GSTART: {
            /* the group's body runs up to its matching end tag */
            const uint8_t* q = wireSkipValue(p, e, WT_GSTART, (int)f->number, PB_MAX_LEVEL);
            if (!q) luaL_error(L, "invalid group value at offset %d", offset(D, p));
            size_t endtag = (size_t)wireVarintSize(((uint64_t)f->number << 3) | WT_GEND);
            lua_createtable(L, 0, 4);
            decodemessage(D, f->ftype, p, q - endtag, lua_gettop(L));
            return q;
        }
        default:
            luaL_error(L, "unknown type %s", pb_typename(f->type));
            return p;
    }
}

/* Pushes the zero value a missing map key or value takes; returns 0 when there is none. */
static int pushzero(Dec* D, PbField* f) {
    lua_State* L = D->L;
    switch (f->type) {
        case T_STRING:
        case T_BYTES:
            lua_pushliteral(L, "");
            return 1;
        case T_BOOL:
            lua_pushboolean(L, 0);
            return 1;
        case T_MESSAGE:
        case T_GROUP:
            lua_newtable(L);
            ++D->level;
            applydefaults(D, f->ftype, lua_gettop(L), 0);
            --D->level;
            return 1;
        case T_ENUM:
            pushenum(D, f->ftype, 0);
            return 1;
        case 0:
            return 0;
        default:
            lua_pushnumber(L, 0);
            return 1;
    }
}

static void decodemapentry(Dec* D, PbField* mf, const uint8_t* p, const uint8_t* e, int map) {
    lua_State* L = D->L;
    PbType* et = mf->ftype;
    PbField *kf = pb_fieldbynumber(et, 1), *vf = pb_fieldbynumber(et, 2);
    int top = lua_gettop(L);
    lua_pushnil(L);
    lua_pushnil(L);
    while (p < e) {
        uint64_t tag;
        size_t n = wireVarint(p, e, &tag);
        if (!n) break;
        p += n;
        int number = (int)(tag >> 3), wt = (int)(tag & 7);
        PbField* f = number == 1 ? kf : number == 2 ? vf : NULL;
        /* other tags are passed over without their payload, as peers expect */
        if (!f) continue;
        int expect = pb_wiretype(f->type);
        if (wt != expect && !(f->type == T_GROUP && wt == WT_GSTART)) mismatch(D, f, wt, p);
        p = readvalue(D, f, p, e);
        lua_replace(L, top + number);
    }
    for (int i = 1; i <= 2; ++i) {
        PbField* f = i == 1 ? kf : vf;
        if (!lua_isnil(L, top + i)) continue;
        if (!f || !pushzero(D, f)) {
            lua_settop(L, top);
            return;
        }
        lua_replace(L, top + i);
    }
    lua_rawset(L, map);
}

/* Pushes tbl[name] as a table, creating and storing it when absent. */
static void setcontainermt(Dec* D, PbField* f) {
    int mt = f->ftype && f->ftype->kind == PB_MAP ? D->mapmt : D->arraymt;
    if (lua_isnil(D->L, mt)) return;
    lua_pushvalue(D->L, mt);
    lua_setmetatable(D->L, -2);
}

static int subtable(Dec* D, PbField* f, int tbl) {
    lua_State* L = D->L;
    pb_pushname(L, D->names, f);
    lua_rawget(L, tbl);
    if (lua_istable(L, -1)) return lua_gettop(L);
    lua_pop(L, 1);
    lua_newtable(L);
    setcontainermt(D, f);
    pb_pushname(L, D->names, f);
    lua_pushvalue(L, -2);
    lua_rawset(L, tbl);
    return lua_gettop(L);
}

/* The array of the last repeated field, kept on the stack while its records follow. */
typedef struct Run {
    PbField* f;
    int base, arr, n;
} Run;

static const uint8_t* decodefield(Dec* D, PbType* t, PbField* f, int wt, const uint8_t* p, const uint8_t* e,
                                  int tbl, Run* run) {
    lua_State* L = D->L;
    int expect = pb_wiretype(f->type);
    if (f->repeated && f->ftype && f->ftype->kind == PB_MAP) {
        if (wt != WT_BYTES) mismatch(D, f, wt, p);
        size_t len;
        p = readbytes(D, p, e, &len);
        int map = subtable(D, f, tbl);
        const uint8_t* outer = enterbytes(D, p);
        decodemapentry(D, f, p, p + len, map);
        D->start = outer;
        lua_settop(L, map - 1);
        return p + len;
    }
    if (f->repeated) {
        if (run->f != f) {
            lua_settop(L, run->base);
            run->arr = subtable(D, f, tbl);
            run->n = (int)lua_objlen(L, run->arr);
            run->f = f;
        }
        int arr = run->arr, n = run->n;
        if (wt == WT_BYTES && expect != WT_BYTES && expect >= 0) {
            size_t len;
            p = readbytes(D, p, e, &len);
            const uint8_t *end = p + len, *outer = enterbytes(D, p);
            while (p < end) {
                p = readvalue(D, f, p, end);
                lua_rawseti(L, arr, ++n);
            }
            D->start = outer;
        } else if (wt == expect) {
            p = readvalue(D, f, p, e);
            lua_rawseti(L, arr, ++n);
        } else {
            mismatch(D, f, wt, p);
        }
        run->n = n;
        return p;
    }
    if (wt != expect) mismatch(D, f, wt, p);
    pb_pushname(L, D->names, f);
    if (f->type == T_MESSAGE) {
        /* a message that arrives twice is merged, as protobuf does */
        size_t len;
        p = readbytes(D, p, e, &len);
        lua_pushvalue(L, -1);
        lua_rawget(L, tbl);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_createtable(L, 0, f->ftype->nfields);
        }
        decodenested(D, f->ftype, p, p + len, lua_gettop(L));
        p += len;
    } else {
        p = readvalue(D, f, p, e);
    }
    lua_rawset(L, tbl);
    if (f->oneof > 0 && f->oneof <= t->noneofs) {
        lua_pushstring(L, t->oneofs[f->oneof - 1]);
        pb_pushname(L, D->names, f);
        lua_rawset(L, tbl);
    }
    return p;
}

static void decodemessage(Dec* D, PbType* t, const uint8_t* p, const uint8_t* e, int tbl) {
    lua_State* L = D->L;
    if (++D->level > PB_MAX_LEVEL) luaL_error(L, "too many levels");
    if (!lua_checkstack(L, 10)) luaL_error(L, "not enough stack space for fields");
    uint64_t seen = 0; /* fields decoded here, by slot; they need no default */
    Run run = {NULL, lua_gettop(L), 0, 0};
    while (p < e) {
        uint64_t tag;
        size_t n = wireVarint(p, e, &tag);
        if (!n) break;
        p += n;
        int wt = (int)(tag & 7);
        PbField* f = tag >> 3 <= 0x7FFFFFFF ? pb_fieldbynumber(t, (int64_t)(tag >> 3)) : NULL;
        if (!f || (f->ftype && f->ftype->dead)) {
            const uint8_t* q = wireSkipValue(p, e, wt, (int)(tag >> 3), PB_MAX_LEVEL);
            if (!q) break;
            if (f) {
                pb_pushname(L, D->names, f);
                lua_pushnil(L);
                lua_rawset(L, tbl);
            }
            p = q;
            continue;
        }
        p = decodefield(D, t, f, wt, p, e, tbl, &run);
        if (f->slot < 64) seen |= (uint64_t)1 << f->slot;
    }
    lua_settop(L, run.base);
    applydefaults(D, t, tbl, seen);
    if (D->S->hooks && (D->level > 1 || D->tophook)) {
        lua_pushvalue(L, tbl);
        runhook(D, t);
        lua_replace(L, tbl);
    }
    --D->level;
}

void pb_decode(lua_State* L, PbState* S, PbType* t, const char* data, size_t len, int tbl, int tophook) {
    int top = lua_gettop(L);
    pb_pushstate_env(L);
    lua_getfield(L, -1, "names");
    lua_getfield(L, -2, "defaults");
    lua_getfield(L, -3, "arraymt");
    lua_getfield(L, -4, "mapmt");
    Dec D = {L, S, (const uint8_t*)data, 0, top + 2, top + 3, top + 4, top + 5, tophook};
    decodemessage(&D, t, (const uint8_t*)data, (const uint8_t*)data + len, tbl);
    lua_settop(L, top);
}

/* --- defaults ------------------------------------------------------------------ */

static int pushdefault(lua_State* L, PbState* S, PbType* t, PbField* f) {
    const char* dv = f->default_value;
    if (!t->proto3 && !dv) return 0;
    switch (f->type) {
        case T_STRING:
        case T_BYTES:
            lua_pushstring(L, dv ? dv : "");
            return 1;
        case T_BOOL:
            if (!dv || strcmp(dv, "false") == 0)
                lua_pushboolean(L, 0);
            else if (strcmp(dv, "true") == 0)
                lua_pushboolean(L, 1);
            else
                return 0;
            return 1;
        case T_ENUM: {
            PbField* ev = NULL;
            if (dv)
                ev = f->ftype ? pb_fieldbyname(f->ftype, dv, strlen(dv)) : NULL;
            else if (f->ftype)
                ev = pb_fieldbynumber(f->ftype, 0);
            if (dv && !ev) return 0;
            if (!ev || S->enum_as_value)
                lua_pushnumber(L, ev ? (lua_Number)ev->number : 0);
            else
                lua_pushlstring(L, ev->name, ev->namelen);
            return 1;
        }
        case T_DOUBLE:
        case T_FLOAT: {
            if (!dv) {
                lua_pushnumber(L, 0);
                return 1;
            }
            char* end;
            double d = strtod(dv, &end);
            if (end == dv || *end) return 0;
            lua_pushnumber(L, d);
            return 1;
        }
        case T_MESSAGE:
        case T_GROUP:
        case 0:
            return 0;
        default: {
            if (!dv) {
                lua_pushnumber(L, 0);
                return 1;
            }
            uint64_t v;
            if (!pb_parseint(dv, strlen(dv), &v)) return 0;
            int is_unsigned = f->type == T_UINT64 || f->type == T_FIXED64;
            pb_pushint64(L, S, (int64_t)v, is_unsigned);
            return 1;
        }
    }
}

/* Pushes t's defaults table from the cache at index cache, making it on first use. */
static void pushdefaults(lua_State* L, PbState* S, PbType* t, int cache) {
    lua_pushlightuserdata(L, t);
    lua_rawget(L, cache);
    if (lua_istable(L, -1)) return;
    lua_pushvalue(L, cache);
    lua_replace(L, -2);
    lua_newtable(L);
    for (int i = 0; i < t->nfields; ++i) {
        PbField* f = t->fields[i];
        if (f->repeated || f->oneof) continue;
        lua_pushlstring(L, f->name, f->namelen);
        if (pushdefault(L, S, t, f))
            lua_rawset(L, -3);
        else
            lua_pop(L, 1);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, t);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

void pb_pushdefaults(lua_State* L, PbState* S, PbType* t) {
    pb_pushstate_env(L);
    lua_getfield(L, -1, "defaults");
    pushdefaults(L, S, t, lua_gettop(L));
    lua_replace(L, -3);
    lua_pop(L, 1);
}

static void applydefaults(Dec* D, PbType* t, int tbl, uint64_t seen) {
    lua_State* L = D->L;
    PbState* S = D->S;
    if (!t || t->kind != PB_MESSAGE) return;
    int mode = S->default_mode;
    int values = mode == 2 || (mode == 0 && t->proto3);
    /* proto3 readers expect absent arrays and maps to read as {}, with a metatable too */
    int arrays = values || S->decode_default_array || (mode == 3 && t->proto3);
    int messages = S->decode_default_message;
    if (!values && mode != 3 && !arrays && !messages) return;
    PbField** fields = pb_sortedfields(t);
    int d = 0;
    if (values || mode == 3) {
        pushdefaults(L, S, t, D->defaults);
        d = lua_gettop(L);
    }
    for (int i = 0; i < t->nfields; ++i) {
        if (i < 64 && (seen >> i & 1)) continue;
        PbField* f = fields[i];
        int scalar = !f->repeated && !f->oneof && f->type != T_MESSAGE && f->type != T_GROUP;
        int wanted = scalar        ? values
                     : f->repeated ? arrays
                                   : messages && f->type == T_MESSAGE && !f->oneof && f->ftype != t &&
                                         D->level < PB_MAX_LEVEL;
        if (!wanted || (f->ftype && f->ftype->dead)) continue;
        pb_pushname(L, D->names, f);
        lua_pushvalue(L, -1);
        lua_rawget(L, tbl);
        if (!lua_isnil(L, -1)) {
            lua_pop(L, 2);
            continue;
        }
        lua_pop(L, 1);
        if (scalar) {
            lua_pushvalue(L, -1);
            lua_rawget(L, d);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 2);
                continue;
            }
        } else {
            lua_newtable(L);
            if (f->repeated) setcontainermt(D, f);
            if (!f->repeated) {
                ++D->level;
                applydefaults(D, f->ftype, lua_gettop(L), 0);
                --D->level;
            }
        }
        lua_rawset(L, tbl);
    }
    if (mode == 3) {
        lua_pushvalue(L, d);
        lua_setmetatable(L, tbl);
    }
    if (d) lua_settop(L, d - 1);
}
