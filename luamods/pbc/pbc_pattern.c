/* Pattern mode: a fixed list of fields packed from and unpacked to positional values.
   The Lua letters say how each value travels: i integer, r real, b boolean, s string,
   m message bytes (or {pointer, length}), x 8-byte string, p light userdata, d signed and
   u unsigned 64-bit numbers; upper case for an array of them. */
#include <stdlib.h>
#include <string.h>

#include "pbc_lua.h"

/* Names the metatable whose __gc frees a Scratch. pbcPatternOpen must run before the first pack or
   unpack: without it luaL_getmetatable pushes nil and the userdata gets no finalizer. */
#define SCRATCH_META "protobuf.c.scratch"

/* Borrows the environment, the type and its fields, so a pattern must not be used once
   pbcEnvDelete has freed them. A field registered again is replaced at the same address, so the
   pointers here then see the new definition. */
typedef struct PbcPattern {
    uint32_t magic;
    PbcEnv* env;
    const PbcType* type;
    size_t n;
    const PbcField** fields;
} PbcPattern;

/* Reads the tag at the start of the block, so p must be null or point to readable memory. */
int pbcIsPattern(const void* p) {
    return p && ((const PbcPattern*)p)->magic == PBC_PATTERN_MAGIC;
}

/* Frees the array of pointers but not the fields, which belong to the type. parsePattern also
   passes half-built patterns, whose array may still be NULL. */
void pbcPatternFree(void* p) {
    PbcPattern* pat = (PbcPattern*)p;
    if (!pat) return;
    free(pat->fields);
    pat->magic = 0;
    free(pat);
}

/* The C format letter a field takes. */
static char formatOf(const PbcField* f) {
    /* Tested first, because a repeated field takes 'a' whatever its elements are. */
    if (f->label == LABEL_REPEATED) return 'a';
    switch (pbcFieldCode(f)) {
        case CODE_REAL:
            return 'F';
        case CODE_STRING:
        case CODE_BYTES:
        case CODE_MESSAGE:
            return 's';
        case CODE_INT64:
        case CODE_INT52:
        case CODE_UINT52:
            return 'D';
        /* No letter fits such a field: parsePattern has ruled out an empty letter by then, so 0
           cannot match and the pattern is refused. */
        case 0:
            return 0;
        default:
            return 'd';
    }
}

/* "[@]name %x name %x ..."; NULL when a field or its letter does not fit the type, or when
   memory runs out (*nomem then set). */
static PbcPattern* parsePattern(PbcEnv* env, const PbcType* t, const char* fmt, int* nomem) {
    PbcPattern* p = (PbcPattern*)pbcAlloc(sizeof(PbcPattern));
    if (!p) {
        *nomem = 1;
        return NULL;
    }
    p->magic = PBC_PATTERN_MAGIC;
    p->env = env;
    p->type = t;
    const char* s = fmt;
    if (*s == '@') ++s;
    for (;;) {
        while (*s == ' ' || *s == '\t' || *s == '\n') ++s;
        /* A blank format ends here at once and gives a valid pattern without fields. */
        if (!*s) break;
        const char* name = s;
        while (*s && *s != ' ' && *s != '\t' && *s != '\n') ++s;
        /* pbcFindField measures the name with strlen, so the word needs a terminated copy. */
        char* key = pbcStrndup(name, (size_t)(s - name));
        if (!key) {
            *nomem = 1;
            pbcPatternFree(p);
            return NULL;
        }
        const PbcField* f = pbcFindField(t, key);
        free(key);
        while (*s == ' ' || *s == '\t' || *s == '\n') ++s;
        /* The tests stop at the terminator, so s[2] is read only when s[1] is a character. In "id
           %d name %s" the word "id" leaves s at "%d" with a blank in s[2], and the scan moves on
           by two; "%dx" is refused. */
        if (!f || s[0] != '%' || !s[1] || s[1] != formatOf(f) ||
            (s[2] && s[2] != ' ' && s[2] != '\t' && s[2] != '\n')) {
            pbcPatternFree(p);
            return NULL;
        }
        s += 2;
        /* Kept in a local first: on failure p->fields still owns the old array and pbcPatternFree
           releases it. */
        const PbcField** fields = (const PbcField**)pbcRealloc(p->fields, (p->n + 1) * sizeof(PbcField*));
        if (!fields) {
            *nomem = 1;
            pbcPatternFree(p);
            return NULL;
        }
        p->fields = fields;
        p->fields[p->n++] = f;
    }
    return p;
}

int pbcLuaPatternNew(lua_State* L) {
    PbcEnv* env = pbcCheckEnv(L, 1);
    const char* name = luaL_checkstring(L, 2);
    const char* fmt = luaL_checkstring(L, 3);
    const PbcType* t = pbcFindType(env, name);
    int nomem = 0;
    /* An unknown type, an enum and a format that does not fit leave p NULL with nomem 0, and so
       share one error. */
    PbcPattern* p = t && !t->isEnum ? parsePattern(env, t, fmt, &nomem) : NULL;
    if (nomem) return pbcNoMemory(L);
    if (!p) return luaL_error(L, "create patten %s (%s) failed", name, fmt);
    /* Lua does not collect light userdata, so the pattern lives until pbcLuaPatternDelete receives
       it. */
    lua_pushlightuserdata(L, p);
    return 1;
}

int pbcLuaPatternSize(lua_State* L) {
    size_t len;
    luaL_checklstring(L, 1, &len);
    lua_pushinteger(L, (lua_Integer)len);
    return 1;
}

int pbcLuaPatternDelete(lua_State* L) {
    /* A null pointer, or a value that is no userdata, is passed over without an error. */
    if (lua_touserdata(L, 1)) pbcPatternFree(pbcCheckHandle(L, 1, PBC_PATTERN_MAGIC, "a pattern"));
    return 0;
}

/* Ties a field to its stack index and letter, so the pairing survives the sort by field number. */
typedef struct Slot {
    const PbcField* f;
    int arg;
    char letter;
} Slot;

/* What a pack or an unpack holds while it pushes values, in a userdata made before it: an
   error in a push (out of memory) leaves the blocks to the collector. */
typedef struct Scratch {
    Slot* slots;
    WireBuffer out, packed;
    PbcRMsg* view;
} Scratch;

/* Runs twice after a normal call, at its end and again from __gc, so the pointers are cleared once
   freed. */
static void scratchFree(Scratch* sc) {
    free(sc->slots);
    sc->slots = NULL;
    wireBufferFree(&sc->out);
    wireBufferFree(&sc->packed);
    pbcRMsgDelete(sc->view);
    sc->view = NULL;
}

static int scratchCollect(lua_State* L) {
    scratchFree((Scratch*)luaL_checkudata(L, 1, SCRATCH_META));
    return 0;
}

static Scratch* newScratch(lua_State* L) {
    Scratch* sc = (Scratch*)lua_newuserdata(L, sizeof(Scratch));
    /* Zeroed before the metatable goes on, because from then on a collection may run scratchFree
       over it. The userdata stays on the stack, which keeps it alive while C code holds sc. */
    memset(sc, 0, sizeof *sc);
    luaL_getmetatable(L, SCRATCH_META);
    lua_setmetatable(L, -2);
    return sc;
}

void pbcPatternOpen(lua_State* L) {
    /* The metatable is pushed whether it is new or already there, so the single pop below balances
       both cases. */
    if (luaL_newmetatable(L, SCRATCH_META)) {
        lua_pushcfunction(L, scratchCollect);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
}

static PbcPattern* checkPattern(lua_State* L, const char** letters) {
    PbcPattern* p = (PbcPattern*)pbcCheckHandle(L, 1, PBC_PATTERN_MAGIC, "a pattern");
    size_t len;
    *letters = luaL_checklstring(L, 2, &len);
    /* Surplus letters are ignored; too few would make the loops over the fields read past the
       format. */
    if (len < p->n) luaL_error(L, "the format has %d letters for %d fields", (int)len, (int)p->n);
    /* Setting 0x20 maps an upper-case letter to its lower-case one, 'I' (0x49) to 'i' (0x69), so
       one list covers single values and arrays. */
    for (size_t i = 0; i < p->n; ++i)
        if (!strchr("irbsmxpdu", (*letters)[i] | 0x20) || !(*letters)[i])
            luaL_error(L, "unknown format %c", (*letters)[i]);
    return p;
}

/* ---- pack ---- */
/* Checks one value (at idx) before anything is allocated, so no error leaves memory behind. */
static void checkValue(lua_State* L, int idx, char letter) {
    /* idx must be absolute, not relative to the top: the table check below pushes two values
       before it is used again. */
    int t = lua_type(L, idx);
    int ok;
    switch (letter) {
        case 'i':
        case 'r':
        case 'd':
        case 'u':
            /* lua_isnumber also accepts a string that converts, such as "12". */
            ok = lua_isnumber(L, idx);
            break;
        case 'b':
            /* Any value will do, since toOut takes its Lua truth. */
            ok = 1;
            break;
        case 's':
            ok = t == LUA_TSTRING || t == LUA_TNUMBER;
            break;
        case 'm':
            ok = t == LUA_TSTRING || t == LUA_TTABLE;
            break;
        case 'x':
            ok = (t == LUA_TSTRING && lua_objlen(L, idx) == 8) || t == LUA_TLIGHTUSERDATA;
            break;
        case 'p':
            ok = t == LUA_TLIGHTUSERDATA;
            break;
        default:
            ok = 0;
    }
    if (!ok) luaL_error(L, "bad value for format %c (%s)", letter, luaL_typename(L, idx));
    if (letter == 'u' && lua_tonumber(L, idx) < 0)
        luaL_error(L, "negative number : %s passed to unsigned field", lua_tostring(L, idx));
    /* Slot 1 must be light userdata and slot 2 a number not below zero; a null pointer passes only
       with length 0. */
    if (letter == 'm' && t == LUA_TTABLE) {
        lua_rawgeti(L, idx, 1);
        lua_rawgeti(L, idx, 2);
        if (lua_type(L, -2) != LUA_TLIGHTUSERDATA || !lua_isnumber(L, -1) || lua_tonumber(L, -1) < 0 ||
            (!lua_touserdata(L, -2) && lua_tonumber(L, -1) != 0))
            luaL_error(L, "a message is a string or {pointer, length}");
        lua_pop(L, 2);
    }
}

static void toOut(lua_State* L, int idx, char letter, PbcOut* v) {
    v->isReal = 0;
    v->d = 0;
    v->i = 0;
    switch (letter) {
        case 'r':
            v->isReal = 1;
            v->d = lua_tonumber(L, idx);
            break;
        case 'b':
            v->i = lua_toboolean(L, idx);
            break;
        case 'u':
            v->i = (int64_t)pbcDoubleToUint64(lua_tonumber(L, idx));
            break;
        case 'p':
            v->i = (int64_t)(uintptr_t)lua_touserdata(L, idx);
            break;
        case 'x':
            if (lua_type(L, idx) == LUA_TSTRING) {
                const char* s = lua_tostring(L, idx);
                uint64_t u = 0;
                /* The first byte is the lowest: "\0\1" followed by six zero bytes gives 256. */
                for (int k = 0; k < 8; ++k) u |= (uint64_t)(uint8_t)s[k] << (8 * k);
                v->i = (int64_t)u;
            } else {
                v->i = (int64_t)(uintptr_t)lua_touserdata(L, idx);
            }
            break;
        default:
            v->i = pbcDoubleToInt64(lua_tonumber(L, idx));
            break;
    }
}

/* Writes one element; only Lua running out while it makes a string of a number can raise
   here, and the caller's Scratch keeps the blocks then. */
static int packValue(lua_State* L, WireBuffer* b, const PbcField* f, int idx, char letter, int single,
                     WireBuffer* packed) {
    /* The field's type picks this branch, not the letter, so a number given to a string field is
       sent as its text. */
    if (f->type == PT_STRING || f->type == PT_BYTES || f->type == PT_MESSAGE) {
        size_t len = 0;
        const char* s;
        if (lua_type(L, idx) == LUA_TTABLE) {
            lua_rawgeti(L, idx, 1);
            lua_rawgeti(L, idx, 2);
            s = (const char*)lua_touserdata(L, -2);
            len = (size_t)lua_tonumber(L, -1);
            lua_pop(L, 2);
        } else {
            s = lua_tolstring(L, idx, &len);
        }
        /* A single optional value equal to the default is left out and still counts as success.
           Array elements are written regardless, since dropping one would shift the rest, and so
           are messages, whose presence matters even when empty. The length test spares memcmp a
           defStr that may be NULL. */
        if (single && f->type != PT_MESSAGE && f->label == LABEL_OPTIONAL && len == f->defStrLen &&
            (len == 0 || memcmp(s, f->defStr, len) == 0))
            return 1;
        return pbcPutTag(b, f->number, WT_BYTES) && wirePutVarint(b, len) && wirePutBytes(b, s, len);
    }
    PbcOut v;
    toOut(L, idx, letter, &v);
    if (single && pbcIsDefaultNumber(f, &v)) return 1;
    /* Packed elements carry no tag of their own; the caller writes one tag and the total length
       before them. */
    if (packed) return pbcEncodeNumber(packed, f->type, &v);
    return pbcPutTag(b, f->number, pbcNaturalWireType(f->type)) && pbcEncodeNumber(b, f->type, &v);
}

/* Two slots naming the same field compare equal, and qsort leaves their order open. */
static int compareSlots(const void* a, const void* b) {
    int32_t x = ((const Slot*)a)->f->number, y = ((const Slot*)b)->f->number;
    return x < y ? -1 : x > y;
}

int pbcLuaPatternPack(lua_State* L) {
    const char* letters;
    PbcPattern* p = checkPattern(L, &letters);
    const int first = 4;
    /* Values sit at indexes 4 to 3 + n, so two fields make the top 5. Missing arguments become
       nil, which means an absent field, and extra ones are dropped. */
    lua_settop(L, first + (int)p->n - 1 > 3 ? first + (int)p->n - 1 : 3);
    luaL_checkstack(L, 8, "pattern pack");
    for (size_t i = 0; i < p->n; ++i) {
        int idx = first + (int)i;
        char letter = letters[i];
        if (lua_isnil(L, idx)) continue;
        if (letter >= 'a') {
            checkValue(L, idx, letter);
            continue;
        }
        if (!lua_istable(L, idx)) luaL_error(L, "need table for array type");
        /* An array ends at its first nil: {1, 2, nil, 4} counts as two elements. Raw reads run no
           Lua code, so the writing pass below meets the same values that were checked here. */
        for (int k = 1;; ++k) {
            lua_rawgeti(L, idx, k);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            checkValue(L, lua_gettop(L), (char)(letter | 0x20));
            lua_pop(L, 1);
        }
    }
    Scratch* sc = newScratch(L);
    Slot* slots = sc->slots = (Slot*)pbcAlloc((p->n ? p->n : 1) * sizeof(Slot));
    if (!slots) return pbcNoMemory(L);
    for (size_t i = 0; i < p->n; ++i) {
        slots[i].f = p->fields[i];
        slots[i].arg = first + (int)i;
        slots[i].letter = letters[i];
    }
    /* Fields go out in ascending number, whatever order the pattern names them in. */
    qsort(slots, p->n, sizeof(Slot), compareSlots);
    WireBuffer* out = &sc->out;
    WireBuffer* packed = &sc->packed;
    int ok = 1;
    for (size_t i = 0; i < p->n && ok; ++i) {
        int idx = slots[i].arg;
        const PbcField* f = slots[i].f;
        if (lua_isnil(L, idx)) continue;
        if (slots[i].letter >= 'a') {
            ok = packValue(L, out, f, idx, slots[i].letter, 1, NULL);
            continue;
        }
        /* The length of a packed array comes before its elements, so they are gathered apart
           first. Three one-byte varints become the tag, a 3 and the three bytes. Resetting len
           reuses the block of the previous array. */
        WireBuffer* into = f->packed ? packed : NULL;
        packed->len = 0;
        for (int k = 1; ok; ++k) {
            lua_rawgeti(L, idx, k);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            ok = packValue(L, out, f, lua_gettop(L), (char)(slots[i].letter | 0x20), 0, into);
            lua_pop(L, 1);
        }
        /* An empty packed array writes nothing, not even a tag. */
        if (ok && into && packed->len)
            ok = pbcPutTag(out, f->number, WT_BYTES) && wirePutVarint(out, packed->len) &&
                 wirePutBytes(out, packed->data, packed->len);
    }
    if (!ok) return pbcNoMemory(L);
    /* data may still be NULL when no field was written; the result is then an empty string. */
    lua_pushlstring(L, out->data ? (const char*)out->data : "", out->len);
    scratchFree(sc);
    return 1;
}

/* ---- unpack ---- */
static void pushElement(lua_State* L, const PbcField* f, const PbcValue* v, char letter) {
    /* A null v means the field is absent from the message, and its default is pushed. */
    if (f->type == PT_STRING || f->type == PT_BYTES || f->type == PT_MESSAGE) {
        const char* s = v ? (const char*)v->data : (f->defStr ? f->defStr : "");
        size_t len = v ? v->len : f->defStrLen;
        if (letter == 'm') {
            lua_createtable(L, 2, 0);
            /* Pushes the address without copying, so the pair is good only as long as the bytes
               behind it. */
            lua_pushlightuserdata(L, (void*)s);
            lua_rawseti(L, -2, 1);
            lua_pushinteger(L, (lua_Integer)len);
            lua_rawseti(L, -2, 2);
        } else {
            lua_pushlstring(L, s, len);
        }
        return;
    }
    uint64_t u = v ? v->u : f->defInt;
    double d = v ? v->d : f->defReal;
    PbcValue tmp;
    tmp.u = u;
    tmp.d = d;
    switch (letter) {
        case 'r':
            lua_pushnumber(L, pbcIsReal(f->type) ? d : pbcValueToDouble(f->type, &tmp));
            break;
        case 'b':
            lua_pushboolean(L, u != 0);
            break;
        case 'x':
            pbcPushInt64String(L, u);
            break;
        case 'p':
            lua_pushlightuserdata(L, (void*)(uintptr_t)(uint32_t)u);
            break;
        case 'u':
            /* u and d read the same 64 bits: with all of them set, u gives about 1.8e19 and d
               gives -1. */
            lua_pushnumber(L, (lua_Number)u);
            break;
        case 'd':
            lua_pushnumber(L, (lua_Number)(int64_t)u);
            break;
        default:
            lua_pushnumber(L, pbcIsReal(f->type) ? d : pbcValueToDouble(f->type, &tmp));
            break;
    }
}

int pbcLuaPatternUnpack(lua_State* L) {
    const char* letters;
    PbcPattern* p = checkPattern(L, &letters);
    size_t len;
    const uint8_t* data = pbcCheckData(L, 4, &len);
    luaL_checkstack(L, (int)p->n + 8, "pattern unpack");
    Scratch* sc = newScratch(L);
    /* Over the caller's bytes: message values point into them. */
    int nomem;
    PbcRMsg* m = sc->view = pbcRMsgView(p->env, p->type, data, len, &nomem);
    if (nomem) return pbcNoMemory(L);
    /* Bytes that do not decode give no results at all, rather than an error. */
    if (!m) return 0;
    for (size_t i = 0; i < p->n; ++i) {
        const PbcField* f = p->fields[i];
        char letter = letters[i];
        if (letter >= 'a') {
            /* An absent value comes back as NULL and turns into the default; a repeated field
               asked for with a lower-case letter gives its first element. */
            pushElement(L, f, pbcRMsgValue(m, f, 0), letter);
            continue;
        }
        size_t n = pbcRMsgSize(m, f);
        lua_createtable(L, (int)n, 0);
        for (size_t k = 0; k < n; ++k) {
            pushElement(L, f, pbcRMsgValue(m, f, k), (char)(letter | 0x20));
            lua_rawseti(L, -2, (int)k + 1);
        }
    }
    /* The view can go now: strings were copied into Lua, and message pointers lead to the caller's
       bytes. */
    scratchFree(sc);
    return (int)p->n;
}
