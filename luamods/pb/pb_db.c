/* The type database of a state: types by full name, their fields by name and number. */
#include <stdlib.h>
#include <string.h>

#include "pb_internal.h"

/* Keeps message and enum types in C memory owned by a state userdata, which frees them when Lua
   collects it. The registry names the current state, and that state's env table maps dotted type
   names to light pointers into the C list. Types come from pb_gettype and are filled by
   pb_addfield; a changed field list marks its type dirty, and the next lookup rebuilds the name
   hash, the pointer cache and the sorted array in reindex. A light pointer keeps nothing alive, so
   the C list and the env tables have to be cleared together. */
static const char kCurrent[] = "pb.current";
static const char kDefault[] = "pb.default"; /* set by setdefault */
static const char kLocal[] = "pb.local";     /* the current state while the default one is used */

/* Frees each type with the fields it owns. byname, byptr and sorted are released as bare arrays,
   because their entries merely refer to fields already freed through t->fields. */
void pb_freetypes(PbState* S) {
    PbType* t = S->types;
    while (t) {
        PbType* next = t->next;
        for (int i = 0; i < t->nfields; ++i) {
            free(t->fields[i]->name);
            free(t->fields[i]->default_value);
            free(t->fields[i]);
        }
        for (int i = 0; i < t->noneofs; ++i) free(t->oneofs[i]);
        free(t->oneofs);
        free(t->fields);
        free(t->byname);
        free(t->byptr);
        free(t->sorted);
        free(t->name);
        free(t);
        t = next;
    }
    /* An emptied list makes a second call do nothing, so a state cleared early can still be
       collected later without a double free. */
    S->types = NULL;
}

static int state_gc(lua_State* L) {
    PbState* S = (PbState*)luaL_checkudata(L, 1, PB_STATE_MT);
    pb_freetypes(S);
    wireBufferFree(&S->buf);
    return 0;
}

/* env must be an absolute stack index: each new table is pushed on top before lua_setfield uses
   env, so a relative index would point at the wrong slot. */
void pb_resetenv(lua_State* L, int env) {
    static const char* const subs[] = {"types", "defaults", "hooks", "enchooks", "names"};
    for (int i = 0; i < 5; ++i) {
        lua_newtable(L);
        lua_setfield(L, env, subs[i]);
    }
}

/* s:setdefault() makes s the state pb.unsafe.use("global") switches to. */
static int state_setdefault(lua_State* L) {
    luaL_checkudata(L, 1, PB_STATE_MT);
    /* Drops extra arguments so that the state itself is on top, where lua_setfield takes its
       value. */
    lua_settop(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kDefault);
    return 0;
}

/* Switches the registry's current state to the default one (global nonzero) or back to the saved
   local one. Returns whether a default has been set; without one, a global switch changes nothing. */
int pb_usestate(lua_State* L, int global) {
    lua_getfield(L, LUA_REGISTRYINDEX, kDefault);
    int has = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (global && has) {
        /* Called for its side effect: it creates a current state if there is none, so that the
           value saved as local below is not nil. */
        pb_state(L);
        lua_getfield(L, LUA_REGISTRYINDEX, kLocal);
        /* Saving once matters: on a second global switch the current state is already the default,
           and saving it again would lose the local one. */
        if (lua_isnil(L, -1)) {
            lua_getfield(L, LUA_REGISTRYINDEX, kCurrent);
            lua_setfield(L, LUA_REGISTRYINDEX, kLocal);
        }
        lua_pop(L, 1);
        lua_getfield(L, LUA_REGISTRYINDEX, kDefault);
        lua_setfield(L, LUA_REGISTRYINDEX, kCurrent);
    } else if (!global) {
        lua_getfield(L, LUA_REGISTRYINDEX, kLocal);
        if (!lua_isnil(L, -1)) {
            lua_setfield(L, LUA_REGISTRYINDEX, kCurrent);
            lua_pushnil(L);
            /* Clearing the saved entry marks the local state as active again, so the next global
               switch saves afresh. */
            lua_setfield(L, LUA_REGISTRYINDEX, kLocal);
        } else {
            lua_pop(L, 1);
        }
    }
    return has;
}

/* Creates a state userdata with its env table { types = {}, defaults = {}, hooks = {},
 * enchooks = {} } and leaves it on the stack. */
static PbState* newstate(lua_State* L) {
    PbState* S = (PbState*)lua_newuserdata(L, sizeof(PbState));
    /* Zeroed before the metatable is attached, so that state_gc finds an empty type list even if a
       later step here raises an error. */
    memset(S, 0, sizeof *S);
    if (luaL_newmetatable(L, PB_STATE_MT)) {
        lua_pushcfunction(L, state_gc);
        lua_setfield(L, -2, "__gc");
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, state_setdefault);
        lua_setfield(L, -2, "setdefault");
        lua_setfield(L, -2, "__index");
    }
    lua_setmetatable(L, -2);
    lua_createtable(L, 0, 6);
    pb_resetenv(L, lua_gettop(L));
    lua_setfenv(L, -2);
    return S;
}

void pb_newstate_current(lua_State* L) {
    newstate(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kCurrent);
}

/* Returns the current state, creating it on first use; the recursion goes one level deep, since
   the new state is then found. The userdata is popped, so it is the registry entry that keeps the
   pointer valid. */
PbState* pb_state(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kCurrent);
    PbState* S = (PbState*)lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (!S) {
        pb_newstate_current(L);
        return pb_state(L);
    }
    return S;
}

void pb_pushstate_env(lua_State* L) {
    pb_state(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kCurrent);
    lua_getfenv(L, -1);
    lua_remove(L, -2);
}

static void pushtypes(lua_State* L) {
    pb_pushstate_env(L);
    lua_getfield(L, -1, "types");
    lua_remove(L, -2);
}

/* Pushes the name with a leading dot (an empty name is used as given). */
static void pushdotted(lua_State* L, const char* name, size_t len) {
    if (len == 0 || name[0] == '.') {
        lua_pushlstring(L, name, len);
    } else {
        luaL_Buffer b;
        luaL_buffinit(L, &b);
        /* NOLINTNEXTLINE(bugprone-branch-clone): LUAL_BUFFERSIZE's arms differ by platform */
        luaL_addchar(&b, '.');
        luaL_addlstring(&b, name, len);
        luaL_pushresult(&b);
    }
}

/* Returns the type even when it is marked dead, or NULL when the name is not in the table.
   pb_findtype hides dead types, while pb_gettype hands the same object back so that existing
   pointers to it stay in use. */
static PbType* lookup(lua_State* L, const char* name, size_t len) {
    pushtypes(L);
    pushdotted(L, name, len);
    lua_rawget(L, -2);
    PbType* t = (PbType*)lua_touserdata(L, -1);
    lua_pop(L, 2);
    return t;
}

PbType* pb_findtype(lua_State* L, const char* name, size_t len) {
    PbType* t = lookup(L, name, len);
    return t && !t->dead ? t : NULL;
}

PbType* pb_gettype(lua_State* L, PbState* S, const char* name, size_t len) {
    PbType* t = lookup(L, name, len);
    if (t) return t;
    pushtypes(L);
    pushdotted(L, name, len);
    size_t full;
    /* s points into the string on the Lua stack, which must stay there until the bytes are copied. */
    const char* s = lua_tolstring(L, -1, &full);
    /* no Lua call until t is linked into the state, so that no error can lose it */
    t = (PbType*)calloc(1, sizeof(PbType));
    char* copy = (char*)malloc(full + 1);
    if (!t || !copy) {
        free(t);
        free(copy);
        pb_nomem(L);
    }
    memcpy(copy, s, full);
    copy[full] = 0;
    t->name = copy;
    t->namelen = full;
    t->basename = t->name;
    /* Ends just after the last dot: ".pkg.Msg" gives "Msg". */
    for (size_t i = 0; i < full; ++i)
        if (t->name[i] == '.') t->basename = t->name + i + 1;
    t->dirty = 1;
    t->next = S->types;
    S->types = t;
    /* This may raise an error, but t is already on the state's list and will be freed with it. The
       dirty flag set above makes it build empty indexes, so lookups work before the first field is
       added. */
    pb_indextype(L, t);
    lua_pushlightuserdata(L, t);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return t;
}

/* 32-bit FNV-1a; unsigned arithmetic wraps, which the hash relies on. */
static unsigned hashname(const char* s, size_t len) {
    unsigned h = 2166136261u;
    for (size_t i = 0; i < len; ++i) h = (h ^ (unsigned char)s[i]) * 16777619u;
    return h;
}

static int cmpnumber(const void* a, const void* b) {
    /* Compared instead of subtracted, since a 64-bit difference need not fit the int that qsort
       expects. */
    int64_t x = (*(PbField* const*)a)->number, y = (*(PbField* const*)b)->number;
    return x < y ? -1 : x > y;
}

/* Rebuilds the lookup indexes; 0 (the type left dirty) when memory runs out. */
static int reindex(PbType* t) {
    /* A power of two lets the hash be reduced with a mask. At least twice the field count keeps
       half the slots free, so probing for a missing name reaches an empty one: 4 fields use 8
       slots, 5 fields use 16. */
    int size = 8;
    while (size < t->nfields * 2) size *= 2;
    int* byname = (int*)calloc((size_t)size, sizeof(int));
    PbField** byptr = (PbField**)calloc((size_t)size, sizeof(PbField*));
    PbField** sorted = (PbField**)calloc((size_t)t->nfields + 1, sizeof(PbField*));
    /* The old indexes are released after this check, so a failed rebuild leaves them in place. */
    if (!byname || !byptr || !sorted) {
        free(byname);
        free(byptr);
        free(sorted);
        return 0;
    }
    free(t->byname);
    free(t->byptr);
    free(t->sorted);
    t->byname = byname;
    t->byptr = byptr;
    t->sorted = sorted;
    t->hashsize = size;
    for (int i = 0; i < size; ++i) t->byname[i] = -1;
    for (int i = 0; i < t->nfields; ++i) {
        unsigned h = hashname(t->fields[i]->name, t->fields[i]->namelen) & (unsigned)(size - 1);
        while (t->byname[h] >= 0) h = (h + 1) & (unsigned)(size - 1);
        /* Slots hold positions in t->fields, not pointers, so removing or moving a field makes
           them stale until the next rebuild. */
        t->byname[h] = i;
    }
    if (t->nfields) memcpy(t->sorted, t->fields, sizeof(PbField*) * (size_t)t->nfields);
    qsort(t->sorted, (size_t)t->nfields, sizeof(PbField*), cmpnumber);
    for (int i = 0; i < t->nfields; ++i) {
        t->sorted[i]->slot = i;
        /* The new byptr starts empty, so the cached names are cleared with it; pb_fieldbykey would
           otherwise treat these fields as already entered. */
        t->sorted[i]->cachedname = NULL;
    }
    t->dirty = 0;
    return 1;
}

/* Lookups deep in the codec have no Lua state to raise in: the one place that aborts. */
static void lazyindex(PbType* t) {
    if (t->dirty && !reindex(t)) abort();
}

void pb_indextype(lua_State* L, PbType* t) {
    if (t->dirty && !reindex(t)) pb_nomem(L);
}

PbField* pb_fieldbyname(PbType* t, const char* name, size_t len) {
    lazyindex(t);
    unsigned mask = (unsigned)(t->hashsize - 1);
    for (unsigned h = hashname(name, len) & mask;; h = (h + 1) & mask) {
        int i = t->byname[h];
        /* An empty slot ends the probe chain, which proves that the name is absent. */
        if (i < 0) return NULL;
        PbField* f = t->fields[i];
        if (f->namelen == len && memcmp(f->name, name, len) == 0) return f;
    }
}

/* Lua interns every string and the name cache keeps each field's name alive, so a key
 * string whose address was seen for a field is that field's name. */
static unsigned hashptr(const char* p) {
    /* The lowest address bits vary little because of alignment, so they are shifted out. */
    uintptr_t v = (uintptr_t)p;
    return (unsigned)((v >> 4) ^ (v >> 13));
}

/* Tries the key's address first and falls back to hashing its text. The value at idx must be a
   string, and names must be an absolute index because pb_pushname pushes before using it. */
PbField* pb_fieldbykey(lua_State* L, PbType* t, int idx, int names) {
    lazyindex(t);
    size_t len;
    const char* key = lua_tolstring(L, idx, &len);
    unsigned mask = (unsigned)(t->hashsize - 1);
    unsigned h = hashptr(key) & mask;
    for (unsigned n = 0; n <= mask && t->byptr[h]; ++n, h = (h + 1) & mask) {
        PbField* f = t->byptr[h];
        if (f->namelen == len && f->cachedname == key) return f;
    }
    PbField* f = pb_fieldbyname(t, key, len);
    if (!f || f->cachedname) return f;
    pb_pushname(L, names, f);
    f->cachedname = lua_tostring(L, -1);
    lua_pop(L, 1);
    if (f->cachedname != key) return f; /* not interned with the name: leave the index alone */
    /* h still stands where the first probe stopped, so the field lands in the first free slot of
       its chain. */
    for (unsigned n = 0; n <= mask; ++n, h = (h + 1) & mask) {
        if (!t->byptr[h]) {
            t->byptr[h] = f;
            break;
        }
    }
    return f;
}

PbField* pb_fieldbynumber(PbType* t, int64_t number) {
    lazyindex(t);
    int lo = 0, hi = t->nfields - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int64_t n = t->sorted[mid]->number;
        if (n == number) {
            /* enum aliases: the first value of a number wins, as declared */
            while (mid > 0 && t->sorted[mid - 1]->number == number) --mid;
            return t->sorted[mid];
        }
        if (n < number)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return NULL;
}

/* The array belongs to the type and holds nfields entries; a rebuild frees it, so fetch it again
   after changing fields. */
PbField** pb_sortedfields(PbType* t) {
    lazyindex(t);
    return t->sorted;
}

void pb_removefield(PbType* t, PbField* f) {
    for (int i = 0; i < t->nfields; ++i) {
        if (t->fields[i] != f) continue;
        /* Shifts the later fields down, keeping their declaration order. */
        memmove(t->fields + i, t->fields + i + 1, sizeof(PbField*) * (size_t)(t->nfields - i - 1));
        --t->nfields;
        free(f->name);
        free(f->default_value);
        free(f);
        t->dirty = 1;
        return;
    }
}

/* Takes ownership of f; a field of the same name, or (for messages) the same number,
 * is replaced. */
void pb_pushname(lua_State* L, int names, PbField* f) {
    /* Leaves one string on the stack, from the cache when the field's id is known there and
       otherwise newly made and stored. */
    lua_rawgeti(L, names, f->id);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_pushlstring(L, f->name, f->namelen);
    lua_pushvalue(L, -1);
    lua_rawseti(L, names, f->id);
}

void pb_freefield(PbField* f) {
    free(f->name);
    free(f->default_value);
    free(f);
}

/* Takes over f on failure too, so the caller must not free it after an error. */
void pb_addfield(lua_State* L, PbState* S, PbType* t, PbField* f) {
    if (t->dirty && !reindex(t)) {
        pb_freefield(f);
        pb_nomem(L);
    }
    /* A fresh id keeps a replacement field from picking up the name cached for the field it
       replaces. */
    f->id = ++S->nextid;
    PbField* old = pb_fieldbyname(t, f->name, f->namelen);
    if (old) pb_removefield(t, old);
    /* Enum values may share a number as aliases, so for enums a clash of names alone replaces a
       value. */
    if (t->kind != PB_ENUM) {
        old = pb_fieldbynumber(t, f->number);
        if (old) pb_removefield(t, old);
    }
    if (t->nfields == t->capfields) {
        /* Capacity goes 8, 16, 32, so adding many fields needs few reallocations. */
        int cap = t->capfields ? t->capfields * 2 : 8;
        PbField** p = (PbField**)realloc(t->fields, sizeof(PbField*) * (size_t)cap);
        if (!p) {
            pb_freefield(f);
            pb_nomem(L);
        }
        t->fields = p;
        t->capfields = cap;
    }
    t->fields[t->nfields++] = f;
    t->dirty = 1;
}

void pb_nomem(lua_State* L) {
    /* luaL_error does not return, and callers rely on that: they go on to use the pointer they
       have just tested. */
    luaL_error(L, "not enough memory");
}

static const char* const kTypeNames[] = {
    "<unknown>", "double",  "float", "int64",  "uint64", "int32",    "fixed64",  "fixed32", "bool",  "string",
    "group",     "message", "bytes", "uint32", "enum",   "sfixed32", "sfixed64", "sint32",  "sint64"};

const char* pb_typename(int type) {
    /* The table has 19 entries, 0 to 18, so 0 and anything out of range give "<unknown>". */
    return type >= 1 && type <= 18 ? kTypeNames[type] : kTypeNames[0];
}

const char* pb_wirename(int wt) {
    static const char* const names[] = {"varint", "64bit", "bytes", "gstart", "gend", "32bit"};
    return wt >= 0 && wt <= 5 ? names[wt] : "<unknown>";
}
