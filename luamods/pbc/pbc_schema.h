/* The type database of one environment: messages, enums and their fields, filled from
   FileDescriptorSet bytes. No Lua here. */
#ifndef PBC_SCHEMA_H
#define PBC_SCHEMA_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Field types as the descriptor numbers them. */
enum {
    PT_DOUBLE = 1,
    PT_FLOAT,
    PT_INT64,
    PT_UINT64,
    PT_INT32,
    PT_FIXED64,
    PT_FIXED32,
    PT_BOOL,
    PT_STRING,
    PT_GROUP,
    PT_MESSAGE,
    PT_BYTES,
    PT_UINT32,
    PT_ENUM,
    PT_SFIXED32,
    PT_SFIXED64,
    PT_SINT32,
    PT_SINT64
};
enum { LABEL_OPTIONAL = 1, LABEL_REQUIRED = 2, LABEL_REPEATED = 3 };

/* The codes scripts see for a field's kind. */
enum {
    CODE_INTEGER = 1,
    CODE_REAL,
    CODE_BOOL,
    CODE_ENUM,
    CODE_STRING,
    CODE_MESSAGE,
    CODE_INT64,
    CODE_INT32,
    CODE_BYTES,
    CODE_INT52,
    CODE_UINT52,
    CODE_REPEATED = 128
};

typedef struct PbcMap {
    struct PbcMapSlot* slots;
    size_t count;
    size_t cap;
} PbcMap;

/* Results shared by the schema, reader and writer code. */
enum { PBC_OK = 0, PBC_MALFORMED = -1, PBC_MISMATCH = -2, PBC_NOMEM = -3 };

typedef struct PbcType PbcType;

typedef struct PbcField {
    char* name;
    size_t nameLen; /* set when the type is indexed */
    int32_t number;
    uint8_t label;
    uint8_t type; /* 0 when its type could not be resolved */
    uint8_t packed;
    uint8_t ready;  /* its default is set */
    uint32_t index; /* its place in the type's fields */
    PbcType* sub;   /* the message or enum type */
    char* typeName;
    char* scope;
    /* The value an absent field reads as, and an optional field is not written for. */
    uint64_t defInt; /* integers, bools, enums: the raw 64 bits */
    double defReal;
    char* defStr;
    size_t defStrLen;
    char* defEnumName;
} PbcField;

typedef struct PbcEnumValue {
    char* name;
    int32_t number;
} PbcEnumValue;

/* Lookups by a Lua string remember the string's address (Lua strings are interned, so a
   script passes the same address for the same key); the Lua glue keeps each remembered
   string alive, so no other string can have its address meanwhile. */
enum { PBC_KEY_CACHE = 32 };

struct PbcType {
    char* name;
    size_t nameLen;
    int isEnum;
    PbcField** fields; /* by declaration, extensions last */
    size_t nfields;
    /* fields, byNumber and byName have room for capFields fields, so that the indexes are
       rebuilt without memory once fields changed (dirty) */
    size_t capFields;
    int dirty;
    int hasRepeated;     /* set when indexed */
    PbcField** byNumber; /* sorted by number */
    PbcMap byName;       /* its keys are the fields' own names */
    PbcEnumValue* values;
    size_t nvalues;
    /* byKey[i] is the field for the key string at keyOf[i]; emptied when the type is indexed
       again */
    PbcField* byKey[PBC_KEY_CACHE];
    const char* keyOf[PBC_KEY_CACHE];
};

struct PbcWMsg;

#define PBC_ENV_MAGIC 0x70626345u

typedef struct PbcEnv {
    uint32_t magic;
    PbcMap types;
    PbcMap files;
    char lastError[256];
    PbcType* byKey[PBC_KEY_CACHE]; /* the type for the key string at keyOf[i] */
    const char* keyOf[PBC_KEY_CACHE];
    struct PbcWMsg* spare; /* deleted writing messages kept for the next ones */
    size_t nspare;
} PbcEnv;

/* NULL when memory runs out. */
PbcEnv* pbcEnvNew(void);
int pbcIsEnv(const void* p);
void pbcEnvDelete(PbcEnv* env);
/* Frees the spare writing messages (pbc_wmessage.c); pbcEnvDelete calls it. */
void pbcWMsgFreeSpares(PbcEnv* env);
void pbcSetError(PbcEnv* env, const char* fmt, ...);

/* 0 on success; otherwise the reason is in env->lastError and no file counts as registered
   (types read before a damaged part of a file stay). PBC_NOMEM when memory ran out: the types
   read before stay and every type stays indexed, as for a damaged file, but no error is set. */
int pbcRegister(PbcEnv* env, const uint8_t* data, size_t len);

PbcType* pbcFindType(const PbcEnv* env, const char* name);
PbcField* pbcFindField(const PbcType* type, const char* name);
/* The cache slot of a key string's address. */
static inline size_t pbcKeySlot(const char* key) {
    uintptr_t a = (uintptr_t)key;
    return (size_t)((a >> 3) ^ (a >> 9)) & (PBC_KEY_CACHE - 1);
}
static inline uint64_t pbcLoad64(const char* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}
static inline uint32_t pbcLoad32(const char* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
/* Names are short: whole words, the last one overlapping, instead of a call or a byte loop. */
static inline int pbcSameName(const char* name, size_t nameLen, const char* key, size_t len) {
    if (nameLen != len) return 0;
    if (len >= 8) {
        for (size_t i = 0; i + 8 < len; i += 8)
            if (pbcLoad64(name + i) != pbcLoad64(key + i)) return 0;
        return pbcLoad64(name + len - 8) == pbcLoad64(key + len - 8);
    }
    if (len >= 4)
        return pbcLoad32(name) == pbcLoad32(key) && pbcLoad32(name + len - 4) == pbcLoad32(key + len - 4);
    for (size_t i = 0; i < len; ++i)
        if (name[i] != key[i]) return 0;
    return 1;
}
PbcField* pbcFieldByNumber(const PbcType* type, uint32_t number);
const PbcEnumValue* pbcEnumByName(const PbcType* e, const char* name, size_t len);
const PbcEnumValue* pbcEnumByNumber(const PbcType* e, int32_t number);
/* The script-visible code of a field (with CODE_REPEATED), 0 when unknown. */
static inline int pbcFieldCode(const PbcField* f) {
    static const uint8_t codes[19] = {
        0,          CODE_REAL,    CODE_REAL, CODE_INT52,   CODE_UINT52, CODE_INTEGER, CODE_INT64, CODE_INT32,
        CODE_BOOL,  CODE_STRING,  0,         CODE_MESSAGE, CODE_BYTES,  CODE_UINT52,  CODE_ENUM,  CODE_INT32,
        CODE_INT64, CODE_INTEGER, CODE_INT52};
    int code = f->type <= 18 ? codes[f->type] : 0;
    if (code && f->label == LABEL_REPEATED) code |= CODE_REPEATED;
    return code;
}

static inline int pbcIsPackable(int type) {
    return type != 0 && type != PT_STRING && type != PT_BYTES && type != PT_MESSAGE && type != PT_GROUP;
}

/* String-keyed map used throughout. */
void* pbcMapGet(const PbcMap* m, const char* key, size_t len);
/* 0 when memory runs out; the map is then unchanged. */
int pbcMapPut(PbcMap* m, const char* key, void* value);
void pbcMapFree(PbcMap* m);

/* Each returns NULL when memory runs out (pbcRealloc then leaves p as it was); the callers
   hand that on up to the Lua glue, which raises. pbcAlloc zeroes. */
void* pbcAlloc(size_t size);
void* pbcRealloc(void* p, size_t size);
char* pbcStrndup(const char* s, size_t len);

#ifdef __cplusplus
}
#endif
#endif
