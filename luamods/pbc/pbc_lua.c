/* Lua glue of protobuf.c: environments, _decode, reading and writing message objects.
   Handles are light userdata; each object starts with a magic word so a handle of the
   wrong kind raises instead of being misread. */
#include "pbc_lua.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "protobuf_c.h"

/* Exposes the message library to Lua as the module protobuf.c. An environment is created and given
   descriptors first; decoding, reading messages and writing messages then look up their types in
   it. Readers resolve their arguments through readArgs, writers through writeField and mostly
   writeNumber. A wrong handle raises a Lua error, while an unknown type or field on the decoding
   and writing paths is noted in the environment for _last_error. Handles are plain addresses that
   Lua does not collect, so they are released by a delete function or handed to the collector box. */
#define GC_META "protobuf.c.gc"

void pbcHandleError(lua_State* L, int idx, const void* p, const char* kind) {
    if (!p || lua_type(L, idx) != LUA_TLIGHTUSERDATA) luaL_error(L, "userdata %d is nil", idx);
    luaL_error(L, "userdata %d is not %s", idx, kind);
}

/* Data comes either as a string or as a light userdata followed by its length, so the pointer form
   takes up two arguments. */
const uint8_t* pbcCheckData(lua_State* L, int idx, size_t* len) {
    if (lua_type(L, idx) == LUA_TLIGHTUSERDATA) {
        const uint8_t* p = (const uint8_t*)lua_touserdata(L, idx);
        lua_Number n = luaL_checknumber(L, idx + 1);
        /* Written as a negated range so that NaN, for which both comparisons are false, is refused
           too. */
        if (!(n >= 0 && n <= 2147483647.0)) luaL_argerror(L, idx + 1, "invalid length");
        *len = (size_t)n;
        /* A null address is accepted together with length 0. */
        if (!p && *len) luaL_argerror(L, idx, "NULL data");
        return p;
    }
    return (const uint8_t*)luaL_checklstring(L, idx, len);
}

/* Passes 64 bits as an 8-byte string, low byte first, because a Lua double cannot hold them all.
   258 becomes 02 01 followed by six zero bytes. wmessageInt64 reads the same layout back. */
void pbcPushInt64String(lua_State* L, uint64_t u) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = (char)(u >> (8 * i));
    lua_pushlstring(L, bytes, 8);
}

int pbcNoMemory(lua_State* L) {
    return luaL_error(L, "not enough memory");
}

static PbcEnv* checkEnv(lua_State* L, int idx) {
    return pbcCheckEnv(L, idx);
}
static PbcRMsg* checkRMsg(lua_State* L, int idx) {
    return (PbcRMsg*)pbcCheckHandle(L, idx, PBC_RMSG_MAGIC, "a message");
}
static PbcWMsg* checkWMsg(lua_State* L, int idx) {
    return (PbcWMsg*)pbcCheckHandle(L, idx, PBC_WMSG_MAGIC, "a writing message");
}

/* The collector box: the environment and what was handed to it die together. */
typedef struct GcBox {
    PbcEnv* env;
    void** items;
    size_t n;
} GcBox;

static GcBox* newGcBox(lua_State* L, PbcEnv* env) {
    GcBox* box = (GcBox*)lua_newuserdata(L, sizeof(GcBox));
    box->env = env;
    box->items = NULL;
    box->n = 0;
    luaL_getmetatable(L, GC_META);
    lua_setmetatable(L, -2);
    return box;
}

/* ---- environments ---- */
/* The environment's box is made first and kept in the registry until _gc hands it out, so
   that an error on the way (memory, mostly) cannot lose the environment. */
static int envNew(lua_State* L) {
    GcBox* box = newGcBox(L, NULL);
    PbcEnv* env = pbcEnvNew();
    if (!env) return pbcNoMemory(L);
    box->env = env;
    lua_pushlightuserdata(L, env);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, env);
    return 1;
}

static int envRegister(lua_State* L) {
    PbcEnv* env = checkEnv(L, 1);
    size_t len;
    const uint8_t* data = pbcCheckData(L, 2, &len);
    int rc = pbcRegister(env, data, len);
    if (rc == PBC_NOMEM) return pbcNoMemory(L);
    if (rc != 0) return luaL_error(L, "register fail");
    return 0;
}

static int envType(lua_State* L) {
    PbcEnv* env = checkEnv(L, 1);
    size_t len;
    const char* name = pbcCheckString(L, 2, &len);
    PbcType* t = pbcTypeArg(L, env, 2, name);
    /* A key string is the common case: it is asked for before nil is told apart. */
    const char* key = lua_tolstring(L, 3, &len);
    if (!key && lua_isnoneornil(L, 3)) {
        lua_pushboolean(L, t && !t->isEnum);
        return 1;
    }
    if (!key) key = luaL_checklstring(L, 3, &len);
    const PbcField* f = t && !t->isEnum ? pbcFieldArg(L, env, t, 3, key) : NULL;
    int code = f ? pbcFieldCode(f) : 0;
    lua_pushinteger(L, code);
    if (code && f->sub && (f->type == PT_ENUM || f->type == PT_MESSAGE)) {
        lua_pushstring(L, f->sub->name);
        return 2;
    }
    return 1;
}

static int envEnumId(lua_State* L) {
    PbcEnv* env = checkEnv(L, 1);
    const char* name = luaL_checkstring(L, 2);
    size_t len;
    const char* value = luaL_checklstring(L, 3, &len);
    const PbcType* t = pbcFindType(env, name);
    const PbcEnumValue* v = t && t->isEnum ? pbcEnumByName(t, value, len) : NULL;
    /* An unknown name and a negative number both give no result. */
    if (!v || v->number < 0) return 0;
    lua_pushinteger(L, v->number);
    return 1;
}

/* Reading the error also clears it, so a message is reported once. */
static int lastError(lua_State* L) {
    PbcEnv* env = checkEnv(L, 1);
    lua_pushstring(L, env->lastError);
    env->lastError[0] = 0;
    return 1;
}

static int gcNew(lua_State* L) {
    checkEnv(L, 1);
    lua_pushvalue(L, 1);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isuserdata(L, -1)) { /* the box made with the environment */
        lua_pushvalue(L, 1);
        lua_pushnil(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
        return 1;
    }
    /* Every environment is made with its one box: a second box would free it twice. */
    return luaL_error(L, "the environment's collector was handed out already");
}

static void dropNames(lua_State* L, const PbcEnv* env);

static int gcCollect(lua_State* L) {
    GcBox* box = (GcBox*)luaL_checkudata(L, 1, GC_META);
    if (box->env) {
        dropNames(L, box->env);
        pbcDropKeys(L, box->env);
    }
    for (size_t i = 0; i < box->n; ++i) {
        if (pbcIsRMsg(box->items[i]))
            pbcRMsgDelete((PbcRMsg*)box->items[i]);
        else if (pbcIsPattern(box->items[i]))
            pbcPatternFree(box->items[i]);
    }
    free(box->items);
    box->items = NULL;
    box->n = 0;
    pbcEnvDelete(box->env);
    box->env = NULL;
    return 0;
}

/* Takes the item: when it cannot be recorded for memory, it is freed before the error. */
static void gcAdd(lua_State* L, void* item, void (*freeItem)(void*)) {
    GcBox* box = (GcBox*)luaL_checkudata(L, 1, GC_META);
    if (!box->env) luaL_error(L, "the environment is already collected");
    void** items = (void**)pbcRealloc(box->items, (box->n + 1) * sizeof(void*));
    if (!items) {
        freeItem(item);
        pbcNoMemory(L);
    }
    box->items = items;
    box->items[box->n++] = item;
}

static void freeRMsg(void* m) {
    pbcRMsgDelete((PbcRMsg*)m);
}

static int addRMessage(lua_State* L) {
    gcAdd(L, checkRMsg(L, 2), freeRMsg);
    return 0;
}

static int addPattern(lua_State* L) {
    gcAdd(L, pbcCheckHandle(L, 2, PBC_PATTERN_MAGIC, "a pattern"), pbcPatternFree);
    return 0;
}

/* ---- values to Lua ---- */
void pbcPushNumber(lua_State* L, const PbcField* f, uint64_t u, double d, int code) {
    switch (code) {
        case CODE_INTEGER:
            /* Reads the low 32 bits as signed: FFFFFFFF becomes -1. */
            lua_pushnumber(L, (lua_Number)(int32_t)(uint32_t)u);
            break;
        case CODE_REAL:
            lua_pushnumber(L, d);
            break;
        case CODE_BOOL:
            lua_pushboolean(L, u != 0);
            break;
        case CODE_INT64:
            pbcPushInt64String(L, u);
            break;
        case CODE_INT32:
            /* Carries the 32 bits as the address of a light userdata; the value is not a pointer
               to anything. Zero becomes a null one. */
            lua_pushlightuserdata(L, (void*)(uintptr_t)(uint32_t)u);
            break;
        case CODE_INT52:
            /* Whole numbers are exact up to 2^53 in a double; larger ones may be rounded. */
            lua_pushnumber(L, (lua_Number)(int64_t)u);
            break;
        case CODE_UINT52:
            lua_pushnumber(L, (lua_Number)u);
            break;
        default:
            /* For the remaining codes the field's own type decides. d has meaning for real types,
               u for the others. */
            if (pbcIsReal(f->type))
                lua_pushnumber(L, d);
            else
                lua_pushnumber(L, pbcIsUnsigned(f->type) ? (lua_Number)u : (lua_Number)(int64_t)u);
    }
}

/* ---- _decode ---- */
/* Field names (and the type names of message fields) as Lua strings, so that a decode
   pushes a kept string instead of making one a field: the registry's names table maps an
   environment to a table that maps each of its types to an array of names by field index.
   Entries are checked against the name before use, and an environment's entries go when it
   is collected. */
static const char namesKey = 0;

typedef struct DecodeCtx {
    lua_State* L;
    int cb, tbl;
    int names; /* the type's name array; 0 when names are made as needed */
    int run;   /* the array of the repeated scalar field written last */
    const PbcField* runField;
    int runFresh; /* that array was made by this run: its next index is runNext */
    int runNext;
    size_t nfields;
    const int* counts; /* values of each repeated field, by field index; NULL when not counted */
} DecodeCtx;

void pbcDropEnvTable(lua_State* L, const void* key, const PbcEnv* env) {
    lua_pushlightuserdata(L, (void*)key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, (void*)env);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

static void dropNames(lua_State* L, const PbcEnv* env) {
    pbcDropEnvTable(L, &namesKey, env);
}

void pbcPushEnvTable(lua_State* L, const void* key, const PbcEnv* env) {
    lua_pushlightuserdata(L, (void*)key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, (void*)key);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, (void*)env);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, (void*)env);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
}

static void pushNames(lua_State* L, const PbcEnv* env, const PbcType* t) {
    pbcPushEnvTable(L, &namesKey, env);
    lua_pushlightuserdata(L, (void*)t);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 2 * (int)t->nfields, 0);
        lua_pushlightuserdata(L, (void*)t);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_replace(L, -3);
    lua_pop(L, 1);
}

/* The kept string at index at of the names array, when it still reads name. */
static void pushKept(const DecodeCtx* c, int at, const char* name, size_t nameLen) {
    lua_State* L = c->L;
    if (!c->names) {
        lua_pushlstring(L, name, nameLen);
        return;
    }
    lua_rawgeti(L, c->names, at);
    size_t len;
    const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &len) : NULL;
    if (s && pbcSameName(name, nameLen, s, len)) return;
    lua_pop(L, 1);
    lua_pushlstring(L, name, nameLen);
    lua_pushvalue(L, -1);
    lua_rawseti(L, c->names, at);
}

static void pushName(const DecodeCtx* c, const PbcField* f) {
    pushKept(c, (int)f->index + 1, f->name, f->nameLen);
}

/* A message field's type name, kept after the field names. */
static void pushSubName(const DecodeCtx* c, const PbcField* f) {
    pushKept(c, (int)(c->nfields + f->index) + 1, f->sub->name, f->sub->nameLen);
}

/* Arrays are made at most this big up front; bigger ones grow as they fill. */
enum { MAX_COUNTED_FIELDS = 64, MAX_ARRAY_HINT = 1 << 20, SHORT_MESSAGE = 64 };

/* How many values the record holds, for a repeated field. */
static int valuesIn(const PbcField* f, const WireRecord* rec) {
    int wt = pbcNaturalWireType(f->type);
    if (rec->wiretype != WT_BYTES || wt == WT_BYTES) return 1;
    size_t n = 0;
    if (wt == WT_64BIT)
        n = rec->len / 8;
    else if (wt == WT_32BIT)
        n = rec->len / 4;
    else
        for (size_t i = 0; i < rec->len && n < MAX_ARRAY_HINT; ++i) n += !(rec->data[i] & 0x80);
    return n < MAX_ARRAY_HINT ? (int)n : MAX_ARRAY_HINT;
}

/* The values of each repeated field, so that their arrays are made at their size; a damaged
   part ends the count (the decode then fails there too). */
static void countRepeated(const PbcType* t, const uint8_t* data, size_t len, int* counts) {
    memset(counts, 0, t->nfields * sizeof(int));
    WireReader r = {data, data + len};
    WireRecord rec;
    while (wireNextRecord(&r, &rec) == 1) {
        const PbcField* f = pbcFieldByNumber(t, rec.number);
        if (f && f->label == LABEL_REPEATED && f->index < t->nfields) {
            int n = counts[f->index] + valuesIn(f, &rec);
            counts[f->index] = n < MAX_ARRAY_HINT ? n : MAX_ARRAY_HINT;
        }
    }
}

static void pushValue(DecodeCtx* c, const PbcField* f, const PbcValue* v, int code) {
    lua_State* L = c->L;
    switch (code) {
        case CODE_STRING:
        case CODE_BYTES:
            lua_pushlstring(L, (const char*)v->data, v->len);
            break;
        default:
            pbcPushNumber(L, f, v->u, v->d, code);
    }
}

/* The array of a repeated field at the top, made (sized for size values) if missing;
   fresh says whether it was made. */
static void pushArray(DecodeCtx* c, const PbcField* f, int size, int* fresh) {
    lua_State* L = c->L;
    pushName(c, f);
    lua_pushvalue(L, -1);
    lua_rawget(L, c->tbl);
    *fresh = !lua_istable(L, -1);
    if (*fresh) {
        lua_pop(L, 1);
        lua_createtable(L, size, 0);
        lua_pushvalue(L, -2);
        lua_pushvalue(L, -2);
        lua_rawset(L, c->tbl);
    }
    lua_remove(L, -2);
}

static int decodeEmit(void* ud, const PbcField* f, const PbcValue* v) {
    DecodeCtx* c = (DecodeCtx*)ud;
    lua_State* L = c->L;
    int repeated = f->label == LABEL_REPEATED;
    int code = pbcFieldCode(f) & ~CODE_REPEATED;
    const PbcEnumValue* e = code == CODE_ENUM && f->sub ? pbcEnumByNumber(f->sub, (int32_t)v->u) : NULL;
    if (repeated && code != CODE_MESSAGE) {
        /* Values of one field in a row go into the array found for the first of them. */
        if (c->runField != f) {
            int fresh;
            pushArray(c, f, c->counts ? c->counts[f->index] : 0, &fresh);
            lua_replace(L, c->run);
            c->runField = f;
            c->runFresh = fresh;
            c->runNext = 1;
        }
        if (code == CODE_ENUM) {
            if (!e) return 0; /* a number without a name is left out */
            lua_pushstring(L, e->name);
        } else {
            pushValue(c, f, v, code);
        }
        int at = c->runFresh ? c->runNext++ : (int)lua_objlen(L, c->run) + 1;
        lua_rawseti(L, c->run, at);
        return 0;
    }
    c->runField = NULL; /* anything else may change the table: a run's array is looked up again */
    if (code == CODE_MESSAGE) {
        int fresh;
        if (repeated)
            pushArray(c, f, c->counts ? c->counts[f->index] : 0, &fresh);
        else
            pushName(c, f);
        lua_pushvalue(L, c->cb);
        pushSubName(c, f);
        lua_pushlstring(L, (const char*)v->data, v->len);
        lua_call(L, 2, 1);
        if (repeated) {
            lua_rawseti(L, -2, (int)lua_objlen(L, -2) + 1);
            lua_pop(L, 1);
        } else {
            lua_rawset(L, c->tbl);
        }
        return 0;
    }
    pushName(c, f);
    if (code == CODE_ENUM) {
        if (e)
            lua_pushstring(L, e->name);
        else
            lua_pushnil(L);
    } else {
        pushValue(c, f, v, code);
    }
    lua_rawset(L, c->tbl);
    return 0;
}

static int decode(lua_State* L) {
    PbcEnv* env = checkEnv(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    luaL_checktype(L, 3, LUA_TTABLE);
    size_t nameLen;
    const char* name = pbcCheckString(L, 4, &nameLen);
    size_t len;
    const uint8_t* data = pbcCheckData(L, 5, &len);
    PbcType* t = pbcTypeArg(L, env, 4, name);
    if (!t || t->isEnum) {
        pbcSetError(env, "Proto not found");
        lua_pushboolean(L, 0);
        return 1;
    }
    /* A short message has too few fields for the kept names to pay for finding them. */
    int keepNames = len >= SHORT_MESSAGE;
    if (keepNames) pushNames(L, env, t);
    lua_pushnil(L);
    int counts[MAX_COUNTED_FIELDS];
    int counted = t->hasRepeated && t->nfields <= MAX_COUNTED_FIELDS;
    if (counted) countRepeated(t, data, len, counts);
    DecodeCtx ctx = {L,
                     2,
                     3,
                     keepNames ? lua_gettop(L) - 1 : 0,
                     lua_gettop(L),
                     NULL,
                     0,
                     0,
                     t->nfields,
                     counted ? counts : NULL};
    lua_pushboolean(L, pbcDecodeMessage(env, t, data, len, decodeEmit, &ctx));
    return 1;
}

/* ---- reading messages ---- */
static int rmessageNew(lua_State* L) {
    PbcEnv* env = checkEnv(L, 1);
    const char* name = luaL_checkstring(L, 2);
    size_t len;
    const uint8_t* data = pbcCheckData(L, 3, &len);
    const PbcType* t = pbcFindType(env, name);
    if (!t || t->isEnum) {
        pbcSetError(env, "Proto not found");
        return 0;
    }
    int nomem;
    PbcRMsg* m = pbcRMsgNew(env, t, data, len, &nomem);
    if (nomem) return pbcNoMemory(L);
    if (!m) return 0;
    lua_pushlightuserdata(L, m);
    return 1;
}

static int rmessageDelete(lua_State* L) {
    /* A nil or null handle is ignored; another light userdata must be a reading message or an
       error is raised. */
    if (lua_touserdata(L, 1)) pbcRMsgDelete(checkRMsg(L, 1));
    return 0;
}

/* The field and the value a reader asked for; v is NULL for an absent field. */
static const PbcField* readArgs(lua_State* L, PbcRMsg** m, const PbcValue** v, size_t* index) {
    *m = checkRMsg(L, 1);
    const char* key = luaL_checkstring(L, 2);
    /* The index defaults to 0. Negative, NaN and too large values become the largest size_t, which
       avoids an out-of-range conversion. */
    lua_Number n = luaL_optnumber(L, 3, 0);
    *index = n >= 0 && n < 4294967296.0 ? (size_t)n : (size_t)-1;
    const PbcField* f = pbcFindField((*m)->type, key);
    *v = f ? pbcRMsgValue(*m, f, *index) : NULL;
    return f;
}

/* Gives the value, or the field's default if v is NULL, as 64 bits. Real fields are converted to
   an integer, not copied as a bit pattern. */
static uint64_t valueBits(const PbcField* f, const PbcValue* v) {
    if (pbcIsReal(f->type)) {
        double d = v ? v->d : f->defReal;
        return (uint64_t)pbcDoubleToInt64(d);
    }
    return v ? v->u : f->defInt;
}

/* The counterpart of valueBits for doubles. tmp carries just u, since real types have already
   returned. */
static double valueReal(const PbcField* f, const PbcValue* v) {
    if (pbcIsReal(f->type)) return v ? v->d : f->defReal;
    PbcValue tmp;
    tmp.u = v ? v->u : f->defInt;
    return pbcValueToDouble(f->type, &tmp);
}

/* Pushes a number, with real fields reduced to an integer first. Unknown fields and fields that
   are not packable, such as strings, read as 0. */
static int rmessageInteger(lua_State* L) {
    PbcRMsg* m;
    const PbcValue* v;
    size_t i;
    const PbcField* f = readArgs(L, &m, &v, &i);
    if (!f || !pbcIsPackable(f->type))
        lua_pushinteger(L, 0);
    else if (pbcIsReal(f->type))
        lua_pushnumber(L, (lua_Number)pbcDoubleToInt64(valueReal(f, v)));
    else
        lua_pushnumber(L, valueReal(f, v));
    return 1;
}

/* Returns the low 32 bits in a light userdata, the form wmessageInt32 accepts. */
static int rmessageInt32(lua_State* L) {
    PbcRMsg* m;
    const PbcValue* v;
    size_t i;
    const PbcField* f = readArgs(L, &m, &v, &i);
    uint64_t u = f && pbcIsPackable(f->type) ? valueBits(f, v) : 0;
    lua_pushlightuserdata(L, (void*)(uintptr_t)(uint32_t)u);
    return 1;
}

static int rmessageInt64(lua_State* L) {
    PbcRMsg* m;
    const PbcValue* v;
    size_t i;
    const PbcField* f = readArgs(L, &m, &v, &i);
    pbcPushInt64String(L, f && pbcIsPackable(f->type) ? valueBits(f, v) : 0);
    return 1;
}

/* Reads the bits as signed. If they are all ones this gives -1, where rmessageUint52 gives about
   1.8e19. */
static int rmessageInt52(lua_State* L) {
    PbcRMsg* m;
    const PbcValue* v;
    size_t i;
    const PbcField* f = readArgs(L, &m, &v, &i);
    lua_pushnumber(L, f && pbcIsPackable(f->type) ? (lua_Number)(int64_t)valueBits(f, v) : 0);
    return 1;
}

static int rmessageUint52(lua_State* L) {
    PbcRMsg* m;
    const PbcValue* v;
    size_t i;
    const PbcField* f = readArgs(L, &m, &v, &i);
    lua_pushnumber(L, f && pbcIsPackable(f->type) ? (lua_Number)valueBits(f, v) : 0);
    return 1;
}

static int rmessageReal(lua_State* L) {
    PbcRMsg* m;
    const PbcValue* v;
    size_t i;
    const PbcField* f = readArgs(L, &m, &v, &i);
    lua_pushnumber(L, f && pbcIsPackable(f->type) ? valueReal(f, v) : 0);
    return 1;
}

static int rmessageString(lua_State* L) {
    PbcRMsg* m;
    const PbcValue* v;
    size_t i;
    const PbcField* f = readArgs(L, &m, &v, &i);
    if (f && (f->type == PT_STRING || f->type == PT_BYTES)) {
        if (v)
            lua_pushlstring(L, (const char*)v->data, v->len);
        else
            lua_pushlstring(L, f->defStr ? f->defStr : "", f->defStrLen);
    } else if (f && f->type == PT_ENUM) {
        const PbcEnumValue* e = v && f->sub ? pbcEnumByNumber(f->sub, (int32_t)v->u) : NULL;
        if (e)
            lua_pushstring(L, e->name);
        else if (v)
            lua_pushnumber(L, (lua_Number)(int32_t)v->u);
        else
            lua_pushstring(L, f->defEnumName ? f->defEnumName : "");
    } else {
        lua_pushliteral(L, "");
    }
    return 1;
}

static int rmessageMessage(lua_State* L) {
    PbcRMsg* m;
    const PbcValue* v;
    size_t i;
    const PbcField* f = readArgs(L, &m, &v, &i);
    int nomem = 0;
    PbcRMsg* child = f ? pbcRMsgChild(m, f, i, &nomem) : NULL;
    if (nomem) return pbcNoMemory(L);
    if (!child) return 0;
    lua_pushlightuserdata(L, child);
    return 1;
}

static int rmessageSize(lua_State* L) {
    PbcRMsg* m = checkRMsg(L, 1);
    const PbcField* f = pbcFindField(m->type, luaL_checkstring(L, 2));
    lua_pushinteger(L, f ? (lua_Integer)pbcRMsgSize(m, f) : 0);
    return 1;
}

/* ---- writing messages ---- */
static int wmessageNew(lua_State* L) {
    PbcEnv* env = checkEnv(L, 1);
    size_t len;
    const char* name = pbcCheckString(L, 2, &len);
    PbcType* t = pbcTypeArg(L, env, 2, name);
    if (!t || t->isEnum) {
        pbcSetError(env, "Proto not found");
        lua_pushlightuserdata(L, NULL);
        return 1;
    }
    PbcWMsg* w = pbcWMsgNew(env, t);
    if (!w) return pbcNoMemory(L);
    lua_pushlightuserdata(L, w);
    return 1;
}

static int wmessageDelete(lua_State* L) {
    if (lua_touserdata(L, 1)) pbcWMsgDelete(checkWMsg(L, 1));
    return 0;
}

static inline __attribute__((always_inline)) const PbcField* writeField(lua_State* L, PbcWMsg** w,
                                                                        const char* what) {
    *w = checkWMsg(L, 1);
    size_t len;
    const char* key = pbcCheckString(L, 2, &len);
    const PbcField* f = pbcFieldArg(L, (*w)->env, (*w)->type, 2, key);
    if (!f) pbcSetError((*w)->env, "wmessage_%s query key error", what);
    return f;
}

static inline void writeNumber(lua_State* L, PbcWMsg* w, const PbcField* f, const PbcOut* v,
                               const char* what) {
    int rc = pbcWriteNumber(w, f, v);
    if (rc == PBC_NOMEM) pbcNoMemory(L);
    if (!rc) pbcSetError(w->env, "wmessage_%s type error for field '%s'", what, f->name);
}

static int wmessageInteger(lua_State* L) {
    lua_Number n = pbcCheckNumber(L, 3);
    PbcWMsg* w;
    const PbcField* f = writeField(L, &w, "interger");
    if (!f) return 0;
    /* The value travels as a C int, as every caller of this writer expects. */
    PbcOut v = {0, (int64_t)(int32_t)(uint32_t)(uint64_t)pbcDoubleToInt64(n), 0};
    writeNumber(L, w, f, &v, "integer");
    return 0;
}

static int wmessageReal(lua_State* L) {
    lua_Number n = pbcCheckNumber(L, 3);
    PbcWMsg* w;
    const PbcField* f = writeField(L, &w, "real");
    if (!f) return 0;
    PbcOut v = {1, 0, n};
    writeNumber(L, w, f, &v, "real");
    return 0;
}

static int wmessageString(lua_State* L) {
    size_t len;
    const char* s = pbcCheckString(L, 3, &len);
    PbcWMsg* w;
    const PbcField* f = writeField(L, &w, "string");
    if (!f) return 0;
    if (f->type == PT_ENUM) {
        const PbcEnumValue* e = f->sub ? pbcEnumByName(f->sub, s, len) : NULL;
        if (!e) return luaL_error(L, "Write string error : %s", s);
        PbcOut v = {0, e->number, 0};
        writeNumber(L, w, f, &v, "string");
    } else if (f->type == PT_STRING || f->type == PT_BYTES) {
        if (pbcWriteBytes(w, f, (const uint8_t*)s, len) == PBC_NOMEM) return pbcNoMemory(L);
    } else if (pbcIsPackable(f->type) && lua_isnumber(L, 3)) {
        PbcOut v = {1, 0, lua_tonumber(L, 3)};
        writeNumber(L, w, f, &v, "string");
    } else {
        return luaL_error(L, "Write string error : %s", s);
    }
    return 0;
}

static int wmessageMessage(lua_State* L) {
    PbcWMsg* w;
    const PbcField* f = writeField(L, &w, "message");
    if (!f) return 0;
    int nomem;
    PbcWMsg* c = pbcWMsgChild(w, f, &nomem);
    if (nomem) return pbcNoMemory(L);
    if (!c) {
        if (w->depth + 1 >= PBC_MAX_DEPTH)
            return luaL_error(L, "message nested deeper than %d levels", PBC_MAX_DEPTH);
        pbcSetError(w->env, "wmessage_message type error for field '%s'", f->name);
        return 0;
    }
    lua_pushlightuserdata(L, c);
    return 1;
}

static int wmessageInt32(lua_State* L) {
    if (lua_type(L, 3) != LUA_TLIGHTUSERDATA) return luaL_error(L, "Need a lightuserdata for int32");
    PbcWMsg* w;
    const PbcField* f = writeField(L, &w, "int32");
    if (!f) return 0;
    uint32_t bits = (uint32_t)(uintptr_t)lua_touserdata(L, 3);
    /* The same bits are widened according to the field: FFFFFFFF becomes 4294967295 for unsigned
       types and -1 for the rest. */
    PbcOut v = {0, pbcIsUnsigned(f->type) ? (int64_t)bits : (int64_t)(int32_t)bits, 0};
    writeNumber(L, w, f, &v, "int32");
    return 0;
}

static int wmessageInt64(lua_State* L) {
    uint64_t u = 0;
    if (lua_type(L, 3) == LUA_TSTRING) {
        size_t len;
        const char* s = lua_tolstring(L, 3, &len);
        if (len != 8) return luaL_error(L, "Need an 8 length string for int64");
        /* The cast to uint8_t stops a byte from 80 upwards being sign-extended over the higher
           bits. */
        for (int i = 0; i < 8; ++i) u |= (uint64_t)(uint8_t)s[i] << (8 * i);
    } else if (lua_type(L, 3) == LUA_TLIGHTUSERDATA) {
        /* This form carries as many bits as a pointer has, so 32-bit platforms need the string
           form for larger values. */
        u = (uint64_t)(uintptr_t)lua_touserdata(L, 3);
    } else {
        return luaL_error(L, "Need an int64 type");
    }
    PbcWMsg* w;
    const PbcField* f = writeField(L, &w, "int64");
    if (!f) return 0;
    PbcOut v = {0, (int64_t)u, 0};
    writeNumber(L, w, f, &v, "int64");
    return 0;
}

static int wmessageInt52(lua_State* L) {
    lua_Number n = pbcCheckNumber(L, 3);
    PbcWMsg* w;
    const PbcField* f = writeField(L, &w, "int52");
    if (!f) return 0;
    PbcOut v = {0, pbcDoubleToInt64(n), 0};
    writeNumber(L, w, f, &v, "int52");
    return 0;
}

static int wmessageUint52(lua_State* L) {
    lua_Number n = luaL_checknumber(L, 3);
    /* Tested before the field is looked up, so a negative number raises even if the field is
       unknown. */
    if (n < 0) return luaL_error(L, "negative number : %s passed to unsigned field", lua_tostring(L, 3));
    PbcWMsg* w;
    const PbcField* f = writeField(L, &w, "uint52");
    if (!f) return 0;
    /* The unsigned bits pass through a signed member unchanged in pattern; 2^63 looks negative
       there. */
    PbcOut v = {0, (int64_t)pbcDoubleToUint64(n), 0};
    writeNumber(L, w, f, &v, "uint52");
    return 0;
}

static PbcWMsg* flatten(lua_State* L) {
    PbcWMsg* w = checkWMsg(L, 1);
    w->flat.len = 0;
    if (!pbcWMsgSerialize(w, &w->flat)) pbcNoMemory(L);
    return w;
}

/* Returns an address inside the message's flat buffer. It is valid until the message is flattened
   again or deleted; wmessageBufferString gives a copy that outlives both. */
static int wmessageBuffer(lua_State* L) {
    PbcWMsg* w = flatten(L);
    lua_pushlightuserdata(L, w->flat.data);
    lua_pushinteger(L, (lua_Integer)w->flat.len);
    return 2;
}

static int wmessageBufferString(lua_State* L) {
    PbcWMsg* w = flatten(L);
    lua_pushlstring(L, (const char*)w->flat.data, w->flat.len);
    return 1;
}

static const luaL_Reg functions[] = {
    {"_env_new", envNew},
    {"_env_register", envRegister},
    {"_env_type", envType},
    {"_env_enum_id", envEnumId},
    {"_last_error", lastError},
    {"_gc", gcNew},
    {"_add_rmessage", addRMessage},
    {"_add_pattern", addPattern},
    {"_decode", decode},
    {"_rmessage_new", rmessageNew},
    {"_rmessage_delete", rmessageDelete},
    {"_rmessage_integer", rmessageInteger},
    {"_rmessage_int32", rmessageInt32},
    {"_rmessage_int64", rmessageInt64},
    {"_rmessage_int52", rmessageInt52},
    {"_rmessage_uint52", rmessageUint52},
    {"_rmessage_real", rmessageReal},
    {"_rmessage_string", rmessageString},
    {"_rmessage_message", rmessageMessage},
    {"_rmessage_size", rmessageSize},
    {"_wmessage_new", wmessageNew},
    {"_wmessage_delete", wmessageDelete},
    {"_wmessage_integer", wmessageInteger},
    {"_wmessage_real", wmessageReal},
    {"_wmessage_string", wmessageString},
    {"_wmessage_message", wmessageMessage},
    {"_wmessage_int32", wmessageInt32},
    {"_wmessage_int64", wmessageInt64},
    {"_wmessage_int52", wmessageInt52},
    {"_wmessage_uint52", wmessageUint52},
    {"_wmessage_buffer", wmessageBuffer},
    {"_wmessage_buffer_string", wmessageBufferString},
    {"_pattern_new", pbcLuaPatternNew},
    {"_pattern_size", pbcLuaPatternSize},
    {"_pattern_pack", pbcLuaPatternPack},
    {"_pattern_unpack", pbcLuaPatternUnpack},
    {"_pattern_delete", pbcLuaPatternDelete},
    {NULL, NULL},
};

int luaopen_protobuf_c(lua_State* L) {
    if (luaL_newmetatable(L, GC_META)) {
        lua_pushcfunction(L, gcCollect);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
    pbcPatternOpen(L);
    luaL_register(L, "protobuf.c", functions);
    return 1;
}
