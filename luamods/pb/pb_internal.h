/* Shared declarations of the pb module: the type database, the wire writes and the
 * Lua glue. Plain C so that no C++ unwinding ever meets lua_error. */
#ifndef PB_INTERNAL_H
#define PB_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "lauxlib.h"
#include "lua.h"
#include "wire.h"

#define PB_STATE_MT "pb.State"
#define PB_BUFFER_MT "pb.Buffer"
#define PB_SLICE_MT "pb.Slice"
#define PB_MAX_LEVEL 100

enum { PB_MESSAGE = 0, PB_ENUM = 1, PB_MAP = 2 };
enum {
    T_DOUBLE = 1,
    T_FLOAT,
    T_INT64,
    T_UINT64,
    T_INT32,
    T_FIXED64,
    T_FIXED32,
    T_BOOL,
    T_STRING,
    T_GROUP,
    T_MESSAGE,
    T_BYTES,
    T_UINT32,
    T_ENUM,
    T_SFIXED32,
    T_SFIXED64,
    T_SINT32,
    T_SINT64
};

typedef struct PbType PbType;

typedef struct PbField {
    char* name;
    size_t namelen;
    int64_t number; /* field number, or the enum value */
    int type;       /* T_* id; 0 for a corrupt descriptor */
    int repeated;
    int packed;
    int oneof;              /* oneof index + 1; 0 when not in a oneof */
    char* default_value;    /* as the descriptor wrote it, or NULL */
    PbType* ftype;          /* message or enum type of the field */
    int id;                 /* slot of its name string in the state's name cache */
    int slot;               /* position in the type's fields by number */
    const char* cachedname; /* address of the interned name, once indexed by it */
} PbField;

struct PbType {
    char* name;           /* full name with the leading dot */
    size_t namelen;       /* names may hold any byte */
    const char* basename; /* points into name */
    int kind;
    int proto3;
    int dead;
    int loaded; /* 0 while only a placeholder */
    PbField** fields;
    int nfields, capfields;
    char** oneofs;
    int noneofs;
    /* lookup indexes, rebuilt on demand after a change */
    int dirty;
    int* byname;     /* open addressing, size hashsize, -1 empty */
    PbField** byptr; /* same size: fields by the address of their interned name */
    int hashsize;
    PbField** sorted; /* by number */
    PbType* next;     /* every type of the state, for freeing */
};

typedef WireBuffer PbBuffer;

typedef struct PbState {
    PbType* types;
    PbBuffer buf; /* reused by encode when no encode hook can run */
    int enum_as_value;
    int int64_mode; /* 0 number, 1 string, 2 hex string */
    int encode_order;
    int encode_default_values;
    int default_mode; /* 0 auto, 1 none, 2 use values, 3 use metatable */
    int decode_default_array;
    int decode_default_message;
    int hooks;
    int enchooks;
    int nextid; /* last field id handed out */
} PbState;

/* state and database (pb_db.c) */
PbState* pb_state(lua_State* L);     /* current state; creates one on first use */
void pb_pushstate_env(lua_State* L); /* pushes the current state's env table */
/* use("global"): the state given to setdefault becomes current; use("local"): the one before
 * comes back. Returns whether a default state was set. */
int pb_usestate(lua_State* L, int global);
PbType* pb_findtype(lua_State* L, const char* name, size_t len);            /* live types only */
PbType* pb_gettype(lua_State* L, PbState* S, const char* name, size_t len); /* creates */
PbField* pb_fieldbyname(PbType* t, const char* name, size_t len);
/* the field named by the Lua string at idx (names: the state's name cache) */
PbField* pb_fieldbykey(lua_State* L, PbType* t, int idx, int names);
PbField* pb_fieldbynumber(PbType* t, int64_t number);
PbField** pb_sortedfields(PbType* t);
/* takes f: when memory runs out it is freed and "not enough memory" raised */
void pb_addfield(lua_State* L, PbState* S, PbType* t, PbField* f);
void pb_freefield(PbField* f);
/* builds t's lookup indexes now, raising "not enough memory" in L when that fails */
void pb_indextype(lua_State* L, PbType* t);
/* pushes the field's name from the name cache table at index names */
void pb_pushname(lua_State* L, int names, PbField* f);
void pb_resetenv(lua_State* L, int env); /* fresh sub-tables of a state's env table */
void pb_removefield(PbType* t, PbField* f);
void pb_freetypes(PbState* S);
const char* pb_typename(int type);
static inline int pb_wiretype(int type) {
    switch (type) {
        case T_DOUBLE:
        case T_FIXED64:
        case T_SFIXED64:
            return WT_64BIT;
        case T_FLOAT:
        case T_FIXED32:
        case T_SFIXED32:
            return WT_32BIT;
        case T_STRING:
        case T_MESSAGE:
        case T_BYTES:
            return WT_BYTES;
        case T_GROUP:
            return WT_GSTART;
        case 0:
            return -1;
        default:
            return WT_VARINT;
    }
}
const char* pb_wirename(int wt);

/* descriptor loading (pb_load.c): returns 1 on success; *pos is the 1-based stop offset */
int pb_loaddata(lua_State* L, PbState* S, const char* data, size_t len, size_t* pos);

/* Buffer writes inside a Lua call: when memory runs out they raise "not enough memory" in
 * L; the buffer stays owned by its object (or the state) and is freed with it. */
void pb_nomem(lua_State* L);
static inline void pb_bufreserve(lua_State* L, PbBuffer* b, size_t n) {
    if (!wireReserve(b, n)) pb_nomem(L);
}
static inline void pb_bufvarint(lua_State* L, PbBuffer* b, uint64_t v) {
    if (!wirePutVarint(b, v)) pb_nomem(L);
}
static inline void pb_bufbytes(lua_State* L, PbBuffer* b, const void* p, size_t n) {
    if (!wirePutBytes(b, p, n)) pb_nomem(L);
}
static inline void pb_buffixed32(lua_State* L, PbBuffer* b, uint32_t v) {
    if (!wirePutFixed32(b, v)) pb_nomem(L);
}
static inline void pb_buffixed64(lua_State* L, PbBuffer* b, uint64_t v) {
    if (!wirePutFixed64(b, v)) pb_nomem(L);
}

/* 64-bit values and Lua (pb_int64.c) */
void pb_pushint64(lua_State* L, PbState* S, int64_t v, int is_unsigned);
/* converts the value at idx to a 64-bit pattern; returns 0 when it is not a number or
 * integer string (the caller raises its own message), raises for values out of range */
int pb_toint64(lua_State* L, int idx, uint64_t* out);
int pb_tonumber(lua_State* L, int idx, double* out);
int pb_parseint(const char* s, size_t len, uint64_t* out);

/* codec (pb_encode.c, pb_decode.c) */
/* tophook: whether the hook of t itself runs (the hooks of its fields always do) */
void pb_encode(lua_State* L, PbState* S, PbType* t, int idx, PbBuffer* b, int tophook);
void pb_decode(lua_State* L, PbState* S, PbType* t, const char* data, size_t len, int tbl, int tophook);
void pb_pushdefaults(lua_State* L, PbState* S, PbType* t); /* pushes the defaults table */

/* the objects and sub-modules (pb_buffer.c, pb_slice.c, pb_submodules.c) */
PbBuffer* pb_testbuffer(lua_State* L, int idx);
const char* pb_slicebytes(lua_State* L, int idx, size_t* len); /* NULL when idx is no slice */
const char* pb_tobytes(lua_State* L, int idx, size_t* len);    /* string, buffer or slice */
const char* pb_checkbytes(lua_State* L, int idx, size_t* len);

/* calls pb.<name> with the arguments from first up; pushes its one result, returns its index */
int pb_callpb(lua_State* L, const char* name, int first);
int pb_tohexmethod(lua_State* L);  /* obj:tohex([i[,j]]) */
int pb_resultmethod(lua_State* L); /* obj:result([i[,j]]) */
/* a class metatable mt holding the methods (and __gc, __len, __tostring), and pushes a module
 * table of the same methods that makes a new object when called */
int pb_openclass(lua_State* L, const char* mt, const luaL_Reg* methods, lua_CFunction gc, lua_CFunction len,
                 lua_CFunction tostr, lua_CFunction make);

int luaopen_pb(lua_State* L);
int luaopen_pb_io(lua_State* L);
int luaopen_pb_conv(lua_State* L);
int luaopen_pb_buffer(lua_State* L);
int luaopen_pb_slice(lua_State* L);
int luaopen_pb_unsafe(lua_State* L);

#endif
