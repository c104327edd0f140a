/*
 * Turns serialized FileDescriptorSet bytes into the type tables of an environment and looks types,
 * fields and enum values up in them. pbcRegister reads the file headers, puts dependencies first
 * and has registerFile walk each file into types, while extensions wait in a Pending. finish then
 * joins the extensions, resolves type names, sets defaults and rebuilds the indexes; it runs even
 * when the walk was cut short. Types stay at one address until pbcEnvDelete, so other code may
 * hold pointers to them.
 */
#include "pbc_schema.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "wire.h"

extern const unsigned char pbcDescriptorSet[];
extern const size_t pbcDescriptorSetSize;

/* The block is zero-filled, which callers rely on for null pointers and zero counts. A size of 0
   still asks for one byte, so NULL means nothing but out of memory. */
void* pbcAlloc(size_t size) {
    return calloc(1, size ? size : 1);
}

/* Bytes gained by growing are not zeroed, unlike those of pbcAlloc. On failure the old block stays
   valid and owned by the caller. */
void* pbcRealloc(void* p, size_t size) {
    return realloc(p, size ? size : 1);
}

/* s needs no terminator: len bytes are copied, and the zero-filled extra byte ends the copy. */
char* pbcStrndup(const char* s, size_t len) {
    char* d = (char*)pbcAlloc(len + 1);
    if (d) memcpy(d, s, len);
    return d;
}

/* ---- map ---- */
struct PbcMapSlot {
    /* NULL marks a free slot. Entries are never removed one by one, so a search may stop at the
       first free slot it meets. */
    char* key;
    size_t len;
    uint32_t hash;
    void* value;
};

static uint32_t hashOf(const char* s, size_t len) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < len; ++i) h = (h ^ (uint8_t)s[i]) * 16777619u;
    return h;
}

/* Probes one slot after another from the hash. cap is a power of two, so the mask wraps the index:
   with 16 slots, hash 0x2f starts at 15 and goes on at 0. The loop ends because the table is kept
   at most half full. */
void* pbcMapGet(const PbcMap* m, const char* key, size_t len) {
    if (!m->cap) return NULL;
    uint32_t h = hashOf(key, len);
    for (size_t i = h & (m->cap - 1);; i = (i + 1) & (m->cap - 1)) {
        struct PbcMapSlot* s = &m->slots[i];
        if (!s->key) return NULL;
        if (s->hash == h && s->len == len && memcmp(s->key, key, len) == 0) return s->value;
    }
}

/* The caller must know that the key is new and that a slot is free, or the loop would not end. The
   key pointer is stored as given, without a copy. */
static void mapInsert(PbcMap* m, char* key, size_t len, uint32_t h, void* value) {
    for (size_t i = h & (m->cap - 1);; i = (i + 1) & (m->cap - 1)) {
        struct PbcMapSlot* s = &m->slots[i];
        if (!s->key) {
            s->key = key;
            s->len = len;
            s->hash = h;
            s->value = value;
            m->count++;
            return;
        }
    }
}

/* Replaces the value of a key already there; 0 when the key is new. */
static int mapReplace(PbcMap* m, const char* key, size_t len, uint32_t h, void* value) {
    if (!m->cap) return 0;
    for (size_t i = h & (m->cap - 1);; i = (i + 1) & (m->cap - 1)) {
        struct PbcMapSlot* s = &m->slots[i];
        if (!s->key) return 0;
        if (s->hash == h && s->len == len && memcmp(s->key, key, len) == 0) {
            s->value = value;
            return 1;
        }
    }
}

/* A key already there keeps its stored copy and gets the new value, without any allocation. When
   memory runs out the result is 0 and the map is unchanged. */
int pbcMapPut(PbcMap* m, const char* key, void* value) {
    size_t len = strlen(key);
    uint32_t h = hashOf(key, len);
    if (mapReplace(m, key, len, h, value)) return 1;
    char* copy = pbcStrndup(key, len);
    if (!copy) return 0;
    /* Grows before the table gets more than half full: 16 slots take 8 entries, and the ninth, 9 *
       2 = 18, doubles them to 32. An empty map starts at 16. */
    if ((m->count + 1) * 2 > m->cap) {
        PbcMap grown = {NULL, 0, m->cap ? m->cap * 2 : 16};
        grown.slots = (struct PbcMapSlot*)pbcAlloc(grown.cap * sizeof(struct PbcMapSlot));
        if (!grown.slots) {
            free(copy);
            return 0;
        }
        /* Entries move with their stored hashes and key pointers, so only the old slot array is
           freed. */
        for (size_t i = 0; i < m->cap; ++i)
            if (m->slots[i].key)
                mapInsert(&grown, m->slots[i].key, m->slots[i].len, m->slots[i].hash, m->slots[i].value);
        free(m->slots);
        *m = grown;
    }
    mapInsert(m, copy, len, h, value);
    return 1;
}

/* Frees the keys but not the values, which are the caller's to free beforehand. The map is then
   empty and can be filled again. */
void pbcMapFree(PbcMap* m) {
    for (size_t i = 0; i < m->cap; ++i) free(m->slots[i].key);
    free(m->slots);
    m->slots = NULL;
    m->count = m->cap = 0;
}

/* ---- lookups ---- */
PbcType* pbcFindType(const PbcEnv* env, const char* name) {
    /* Types are stored without a leading dot, so ".a.B" and "a.B" find the same one. */
    if (name[0] == '.') ++name;
    return (PbcType*)pbcMapGet(&env->types, name, strlen(name));
}

/* An extension is found under its scoped name, as finish built it. */
PbcField* pbcFindField(const PbcType* type, const char* name) {
    return (PbcField*)pbcMapGet(&type->byName, name, strlen(name));
}

/* Binary search in [lo, hi) over byNumber, which reindex sorts. parseField admits only positive
   numbers, so comparing them unsigned agrees with the signed order of the sort. */
PbcField* pbcFieldByNumber(const PbcType* type, uint32_t number) {
    size_t lo = 0, hi = type->nfields;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        uint32_t n = (uint32_t)type->byNumber[mid]->number;
        if (n == number) return type->byNumber[mid];
        if (n < number)
            lo = mid + 1;
        else
            hi = mid;
    }
    return NULL;
}

/* name needs no terminator, since its length is compared first. */
const PbcEnumValue* pbcEnumByName(const PbcType* e, const char* name, size_t len) {
    for (size_t i = 0; i < e->nvalues; ++i)
        if (strlen(e->values[i].name) == len && memcmp(e->values[i].name, name, len) == 0)
            return &e->values[i];
    return NULL;
}

/* When several names share a number, the first in the list is returned. */
const PbcEnumValue* pbcEnumByNumber(const PbcType* e, int32_t number) {
    for (size_t i = 0; i < e->nvalues; ++i)
        if (e->values[i].number == number) return &e->values[i];
    return NULL;
}

/* ---- environment ---- */
static void freeField(PbcField* f) {
    /* f->sub is left alone, because that type belongs to the environment. */
    free(f->name);
    free(f->typeName);
    free(f->scope);
    free(f->defStr);
    free(f->defEnumName);
    free(f);
}

static void freeType(PbcType* t) {
    for (size_t i = 0; i < t->nfields; ++i) freeField(t->fields[i]);
    free(t->fields);
    free(t->byNumber);
    free(t->byName.slots); /* the keys are the fields' names */
    for (size_t i = 0; i < t->nvalues; ++i) free(t->values[i].name);
    free(t->values);
    free(t->name);
    free(t);
}

int pbcIsEnv(const void* p) {
    return p && ((const PbcEnv*)p)->magic == PBC_ENV_MAGIC;
}

PbcEnv* pbcEnvNew(void) {
    PbcEnv* env = (PbcEnv*)pbcAlloc(sizeof(PbcEnv));
    if (!env) return NULL;
    env->magic = PBC_ENV_MAGIC;
    int rc = pbcRegister(env, pbcDescriptorSet, pbcDescriptorSetSize);
    if (rc == PBC_NOMEM) {
        /* Also frees whatever types were registered before memory ran out. */
        pbcEnvDelete(env);
        return NULL;
    }
    if (rc != 0) abort(); /* the built-in set is known good: only a broken build gets here */
    env->lastError[0] = 0;
    return env;
}

void pbcEnvDelete(PbcEnv* env) {
    if (!env) return;
    pbcWMsgFreeSpares(env);
    /* The types go before the map that leads to them, as pbcMapFree does not free values. */
    for (size_t i = 0; i < env->types.cap; ++i)
        if (env->types.slots[i].key) freeType((PbcType*)env->types.slots[i].value);
    pbcMapFree(&env->types);
    pbcMapFree(&env->files);
    env->magic = 0;
    free(env);
}

/* A message too long for lastError is cut to fit and still terminated. */
void pbcSetError(PbcEnv* env, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(env->lastError, sizeof env->lastError, fmt, ap);
    va_end(ap);
}

/* ---- registration ---- */
typedef struct FileDesc {
    const uint8_t* data;
    size_t len;
    char* name;
    char* package;
    char** deps;
    size_t ndeps;
    int done;
} FileDesc;

typedef struct Pending {
    PbcField** extensions; /* with typeName holding the extendee while pending */
    /* Runs parallel to extensions: entry i of both arrays describes the same extension, and
       nextensions counts the pairs. */
    char** extendees;
    size_t nextensions;
} Pending;

/* 0 when memory runs out; the array is then as it was. */
static int pushPtr(void*** arr, size_t* n, void* p) {
    void** grown = (void**)pbcRealloc(*arr, (*n + 1) * sizeof(void*));
    if (!grown) return 0;
    *arr = grown;
    (*arr)[(*n)++] = p;
    return 1;
}

/* name needs no terminator. Scope "a.b" and name "C" give "a.b.C"; a scope that is NULL or empty
   adds no dot. */
static char* joinName(const char* scope, const uint8_t* name, size_t len) {
    size_t slen = scope ? strlen(scope) : 0;
    char* s = (char*)pbcAlloc(slen + len + 2);
    if (!s) return NULL;
    if (slen) {
        memcpy(s, scope, slen);
        s[slen++] = '.';
    }
    memcpy(s + slen, name, len);
    s[slen + len] = '\0';
    return s;
}

/* NULL when memory runs out. */
static PbcType* typeFor(PbcEnv* env, const char* name, int isEnum) {
    /* A name already known gets its existing object back, so fields and patterns that point to it
       stay valid when it is registered again. */
    PbcType* t = pbcFindType(env, name);
    if (!t) {
        t = (PbcType*)pbcAlloc(sizeof(PbcType));
        /* The name must be in place before the type enters the map, because the error path below
           frees a type the map does not hold. */
        if (t) t->name = pbcStrndup(name, t->nameLen = strlen(name));
        if (!t || !t->name || !pbcMapPut(&env->types, name, t)) {
            if (t) free(t->name);
            free(t);
            return NULL;
        }
    }
    t->isEnum = isEnum;
    t->dirty = 1;
    return t;
}

/* Descriptor parse errors return PBC_MALFORMED, running out of memory PBC_NOMEM. */
static int parseEnum(PbcEnv* env, const char* scope, const uint8_t* d, size_t n) {
    WireReader r = {d, d + n};
    WireRecord rec;
    int st;
    const uint8_t* name = NULL;
    size_t nameLen = 0;
    /* A first pass looks just for the name, since records may come in any order and the type needs
       it before its values. */
    while ((st = wireNextRecord(&r, &rec)) == 1)
        if (rec.number == 1 && rec.wiretype == WT_BYTES) {
            name = rec.data;
            nameLen = rec.len;
        }
    if (st < 0 || !name) return PBC_MALFORMED;
    char* full = joinName(scope, name, nameLen);
    PbcType* t = full ? typeFor(env, full, 1) : NULL;
    free(full);
    if (!t) return PBC_NOMEM;
    /* An enum registered again loses its old values first. Default names held by fields are copies
       and survive this. */
    for (size_t i = 0; i < t->nvalues; ++i) free(t->values[i].name);
    t->nvalues = 0;
    r.p = d;
    while ((st = wireNextRecord(&r, &rec)) == 1) {
        if (rec.number != 2 || rec.wiretype != WT_BYTES) continue;
        WireReader vr = {rec.data, rec.data + rec.len};
        WireRecord v;
        const uint8_t* vname = NULL;
        size_t vlen = 0;
        int32_t number = 0;
        int vst;
        while ((vst = wireNextRecord(&vr, &v)) == 1) {
            if (v.number == 1 && v.wiretype == WT_BYTES) {
                vname = v.data;
                vlen = v.len;
            } else if (v.number == 2 && v.wiretype == WT_VARINT) {
                /* Keeps the low 32 bits: -1 arrives as a varint with all 64 bits set and becomes
                   -1 again. */
                number = (int32_t)(uint32_t)v.v;
            }
        }
        if (vst < 0 || !vname) return PBC_MALFORMED;
        PbcEnumValue* values = (PbcEnumValue*)pbcRealloc(t->values, (t->nvalues + 1) * sizeof(PbcEnumValue));
        if (!values) return PBC_NOMEM;
        t->values = values;
        values[t->nvalues].name = pbcStrndup((const char*)vname, vlen);
        if (!values[t->nvalues].name) return PBC_NOMEM;
        values[t->nvalues].number = number;
        /* Counted only once the name exists, so freeType never frees an unset pointer after a
           failure. */
        t->nvalues++;
    }
    return st < 0 ? PBC_MALFORMED : 0;
}

/* Room for n fields in the fields array and both indexes; 0 when memory runs out (the
   arrays that did grow keep their contents, capFields stays). The indexes are rebuilt
   before the registration ends. */
static int reserveFields(PbcType* t, size_t n) {
    /* Doubles the room and keeps at least two name slots per field: a fifth field raises cap from
       4 to 8 with 16 slots, a ninth to 16 with 32. mapInsert in reindex thus finds a free slot
       without allocating. */
    if (n <= t->capFields) return 1;
    size_t cap = t->capFields ? t->capFields * 2 : 4;
    while (cap < n) cap *= 2;
    size_t slots = 16;
    while (slots < cap * 2) slots *= 2;
    PbcField** fields = (PbcField**)pbcRealloc(t->fields, cap * sizeof(PbcField*));
    if (!fields) return 0;
    t->fields = fields;
    PbcField** byNumber = (PbcField**)pbcRealloc(t->byNumber, cap * sizeof(PbcField*));
    if (!byNumber) return 0;
    t->byNumber = byNumber;
    struct PbcMapSlot* byName = (struct PbcMapSlot*)pbcAlloc(slots * sizeof(struct PbcMapSlot));
    if (!byName) return 0;
    /* Only the slots are freed, because the keys are the fields' own names. The new index is
       empty, so lookups by name find nothing until reindex fills it. */
    free(t->byName.slots);
    t->byName.slots = byName;
    t->byName.cap = slots;
    t->byName.count = 0;
    t->capFields = cap;
    t->dirty = 1;
    return 1;
}

/* Takes f; 0 when memory runs out (f is then freed). */
static int addField(PbcType* t, PbcField* f) {
    /* Sharing either the number or the name counts as the same field. */
    for (size_t i = 0; i < t->nfields; ++i) {
        PbcField* old = t->fields[i];
        if (old->number == f->number || strcmp(old->name, f->name) == 0) {
            /* A field arriving again replaces the old one in place. */
            PbcField tmp = *old;
            *old = *f;
            *f = tmp;
            /* The contents were swapped, so this frees the old definition while t->fields keeps
               its address. Whoever holds that pointer, such as a pattern, sees the new definition. */
            freeField(f);
            /* The new contents come with index 0 and not ready, so the type needs its indexes
               rebuilt before use. */
            t->dirty = 1;
            return 1;
        }
    }
    if (!reserveFields(t, t->nfields + 1)) {
        freeField(f);
        return 0;
    }
    t->fields[t->nfields++] = f;
    t->dirty = 1;
    return 1;
}

/* A copy of rec's bytes into *to, freeing what *to held; 0 when memory runs out. */
static int copyInto(char** to, const WireRecord* rec) {
    /* Copies before freeing, so a failure leaves the old string in place. When a record appears
       twice, the last one wins. */
    char* copy = pbcStrndup((const char*)rec->data, rec->len);
    if (!copy) return 0;
    free(*to);
    *to = copy;
    return 1;
}

/* The field in *out; PBC_MALFORMED or PBC_NOMEM with nothing kept but *extendee, which
   the caller frees. */
static int parseField(const char* scope, const uint8_t* d, size_t n, char** extendee, PbcField** out) {
    /* Reads one field description. extendee is NULL for an ordinary message field, and record 2 is
       then ignored. */
    WireReader r = {d, d + n};
    WireRecord rec;
    int st = 0;
    int nomem = 0;
    PbcField* f = (PbcField*)pbcAlloc(sizeof(PbcField));
    if (!f) return PBC_NOMEM;
    f->label = LABEL_OPTIONAL;
    char* def = NULL;
    while (!nomem && (st = wireNextRecord(&r, &rec)) == 1) {
        int bytes = rec.wiretype == WT_BYTES, varint = rec.wiretype == WT_VARINT;
        if (rec.number == 1 && bytes) {
            nomem = !copyInto(&f->name, &rec);
        } else if (rec.number == 2 && bytes && extendee) {
            nomem = !copyInto(extendee, &rec);
        } else if (rec.number == 3 && varint) {
            f->number = (int32_t)(uint32_t)rec.v;
        } else if (rec.number == 4 && varint) {
            /* A label outside 1 to 3 counts as optional; likewise a type above 18 counts as
               absent. */
            f->label = (uint8_t)(rec.v >= 1 && rec.v <= 3 ? rec.v : LABEL_OPTIONAL);
        } else if (rec.number == 5 && varint) {
            f->type = (uint8_t)(rec.v <= 18 ? rec.v : 0);
        } else if (rec.number == 6 && bytes) {
            nomem = !copyInto(&f->typeName, &rec);
        } else if (rec.number == 7 && bytes) {
            nomem = !copyInto(&def, &rec);
        } else if (rec.number == 8 && bytes) {
            WireReader orr = {rec.data, rec.data + rec.len};
            WireRecord o;
            int ost;
            while ((ost = wireNextRecord(&orr, &o)) == 1)
                if (o.number == 2 && o.wiretype == WT_VARINT) f->packed = o.v != 0;
            if (ost < 0) st = -1;
            /* Leaves at once, because the loop condition would overwrite st with the result of the
               next record. */
            if (st < 0) break;
        }
    }
    /* Memory is checked apart from the format: after a failed copy the name may be missing
       although the bytes are good. Field numbers must be positive. */
    if (!nomem && (st < 0 || !f->name || f->number <= 0)) {
        free(def);
        freeField(f);
        return PBC_MALFORMED;
    }
    /* Kept so that finish can resolve names from where the field was declared. No package becomes
       "", which resolve can measure. */
    if (!nomem) nomem = !(f->scope = pbcStrndup(scope ? scope : "", scope ? strlen(scope) : 0));
    if (nomem) {
        free(def);
        freeField(f);
        return PBC_NOMEM;
    }
    /* An absent type is the descriptor's default, double, unless a type name says more. */
    if (f->type == 0 && !f->typeName) f->type = PT_DOUBLE;
    f->defStr = def; /* interpreted once the type is known */
    /* Packing is kept only for repeated fields of a packable type, whatever the options say. */
    if (f->label != LABEL_REPEATED || !pbcIsPackable(f->type)) f->packed = 0;
    *out = f;
    return 0;
}

/* An extension waits, with its extended message's name, until every file is read. */
static int readExtension(Pending* pend, const char* scope, const uint8_t* d, size_t n) {
    char* extendee = NULL;
    PbcField* f = NULL;
    int rc = parseField(scope, d, n, &extendee, &f);
    if (rc == 0 && !extendee) rc = PBC_MALFORMED;
    /* Both arrays grow under one count. The first push moves this local copy and the second the
       real count, so if the second fails, the entry already written lies past the end and f can be
       freed below. */
    size_t count = pend->nextensions;
    if (rc == 0 && (!pushPtr((void***)&pend->extensions, &count, f) ||
                    !pushPtr((void***)&pend->extendees, &pend->nextensions, extendee)))
        rc = PBC_NOMEM;
    if (rc != 0) {
        free(extendee);
        if (f) freeField(f);
    }
    return rc;
}

static int parseMessage(PbcEnv* env, Pending* pend, const char* scope, const uint8_t* d, size_t n,
                        int depth) {
    /* Reads the name in a first pass, because nested types and fields need the full name as their
       scope and may come before it in the bytes. */
    WireReader r = {d, d + n};
    WireRecord rec;
    int st;
    const uint8_t* name = NULL;
    size_t nameLen = 0;
    /* Bounds the recursion that nested messages cause. */
    if (depth > 100) return PBC_MALFORMED;
    while ((st = wireNextRecord(&r, &rec)) == 1)
        if (rec.number == 1 && rec.wiretype == WT_BYTES) {
            name = rec.data;
            nameLen = rec.len;
        }
    if (st < 0 || !name) return PBC_MALFORMED;
    char* full = joinName(scope, name, nameLen);
    PbcType* t = full ? typeFor(env, full, 0) : NULL;
    if (!t) {
        free(full);
        return PBC_NOMEM;
    }
    int rc = 0;
    r.p = d;
    while (rc == 0 && (st = wireNextRecord(&r, &rec)) == 1) {
        if (rec.wiretype != WT_BYTES) continue;
        if (rec.number == 2) {
            PbcField* f = NULL;
            rc = parseField(full, rec.data, rec.len, NULL, &f);
            /* addField frees f itself when it fails, so there is nothing to release here. */
            if (rc == 0 && !addField(t, f)) rc = PBC_NOMEM;
        } else if (rec.number == 3) {
            rc = parseMessage(env, pend, full, rec.data, rec.len, depth + 1);
        } else if (rec.number == 4) {
            rc = parseEnum(env, full, rec.data, rec.len);
        } else if (rec.number == 6) {
            rc = readExtension(pend, full, rec.data, rec.len);
        }
    }
    free(full);
    if (rc == PBC_NOMEM) return PBC_NOMEM;
    return rc < 0 || st < 0 ? PBC_MALFORMED : 0;
}

/* The type a name means from scope, in *out (NULL when none); 0 when memory runs out. */
static int resolve(PbcEnv* env, const char* scope, const char* name, PbcType** out) {
    /* A leading dot means a full name, looked up once without walking the scopes. */
    if (name[0] == '.') {
        *out = pbcFindType(env, name + 1);
        return 1;
    }
    size_t slen = strlen(scope), nlen = strlen(name);
    char local[256];
    /* Room for the scope, a dot, the name and the terminator. Later rounds shorten the scope, so
       the first size is enough for the whole loop. */
    char* buf = slen + nlen + 2 <= sizeof local ? local : (char*)pbcAlloc(slen + nlen + 2);
    if (!buf) return 0;
    PbcType* t = NULL;
    /* Tries the innermost scope first and drops one part each round: "C" from "a.B" is looked up
       as "a.B.C", then "a.C", then "C". The first match wins. */
    for (;;) {
        memcpy(buf, scope, slen);
        size_t at = slen;
        if (slen) buf[at++] = '.';
        memcpy(buf + at, name, nlen + 1);
        t = pbcFindType(env, buf);
        if (t || slen == 0) break;
        while (slen > 0 && scope[slen - 1] != '.') --slen;
        if (slen > 0) --slen; /* drop the dot too */
    }
    if (buf != local) free(buf);
    *out = t;
    return 1;
}

/* 0 when memory runs out: the field then stays as it was, not ready. */
static int setDefault(PbcField* f) {
    /* Until now defStr held the raw text of the default. It is taken out here and goes back only
       for strings and bytes, which then own it. */
    char* def = f->defStr;
    f->defStr = NULL;
    f->defInt = 0;
    f->defReal = 0;
    f->defStrLen = 0;
    switch (f->type) {
        case PT_STRING:
        case PT_BYTES:
            f->defStr = def; /* none reads as "" */
            f->defStrLen = def ? strlen(def) : 0;
            return 1;
        case PT_DOUBLE:
        case PT_FLOAT:
            /* Without a text the default stays 0, as it does for the integer types below. */
            if (def) f->defReal = strtod(def, NULL);
            break;
        case PT_BOOL:
            f->defInt = def && strcmp(def, "true") == 0;
            break;
        case PT_ENUM: {
            const PbcEnumValue* v = NULL;
            if (f->sub && def) v = pbcEnumByName(f->sub, def, strlen(def));
            /* An enum without a default, or with an unknown one, takes its first value. */
            if (!v && f->sub && f->sub->nvalues) v = &f->sub->values[0];
            /* Widened as a signed number first, so -1 becomes 64 set bits rather than 4294967295. */
            f->defInt = v ? (uint64_t)(int64_t)v->number : 0;
            f->defEnumName = pbcStrndup(v ? v->name : "", v ? strlen(v->name) : 0);
            /* The text goes back into defStr, so a later registration can work the default out
               afresh. */
            if (!f->defEnumName) {
                f->defInt = 0;
                f->defStr = def;
                return 0;
            }
            break;
        }
        case PT_UINT32:
        case PT_UINT64:
        case PT_FIXED32:
        case PT_FIXED64:
            /* Base 0 lets the text choose: "0x10" reads as 16. */
            if (def) f->defInt = strtoull(def, NULL, 0);
            break;
        default:
            if (def) f->defInt = (uint64_t)strtoll(def, NULL, 0);
            break;
    }
    free(def);
    return 1;
}

static int compareNumbers(const void* a, const void* b) {
    int32_t x = (*(PbcField* const*)a)->number, y = (*(PbcField* const*)b)->number;
    return x < y ? -1 : x > y;
}

/* In the room reserveFields made: needs no memory, so it cannot fail. */
static void reindex(PbcType* t) {
    /* Needs room for nfields entries in both indexes. The name slots are cleared and refilled from
       the fields array, so names of replaced fields disappear. */
    if (t->byName.slots) memset(t->byName.slots, 0, t->byName.cap * sizeof(struct PbcMapSlot));
    t->byName.count = 0;
    t->hasRepeated = 0;
    for (size_t i = 0; i < t->nfields; ++i) {
        PbcField* f = t->fields[i];
        if (f->label == LABEL_REPEATED) t->hasRepeated = 1;
        t->byNumber[i] = f;
        /* A field's index is its place in the array. addField appends or replaces in place, so
           earlier indexes never move, and messages made before a type grew still match their
           slots. */
        f->index = (uint32_t)i;
        size_t len = f->nameLen = strlen(f->name);
        uint32_t h = hashOf(f->name, len);
        if (!mapReplace(&t->byName, f->name, len, h, f)) mapInsert(&t->byName, f->name, len, h, f);
    }
    if (t->nfields) qsort(t->byNumber, t->nfields, sizeof(PbcField*), compareNumbers);
    memset(t->byKey, 0, sizeof t->byKey);
    memset(t->keyOf, 0, sizeof t->keyOf);
    t->dirty = 0;
}

/* Reads just the name, package and dependencies; registerFile goes over the same bytes again for
   the types once the order is known. */
static int parseFile(FileDesc* fd) {
    WireReader r = {fd->data, fd->data + fd->len};
    WireRecord rec;
    int st;
    while ((st = wireNextRecord(&r, &rec)) == 1) {
        if (rec.wiretype != WT_BYTES) continue;
        if (rec.number == 1) {
            if (!copyInto(&fd->name, &rec)) return PBC_NOMEM;
        } else if (rec.number == 2) {
            if (!copyInto(&fd->package, &rec)) return PBC_NOMEM;
        } else if (rec.number == 3) {
            char* dep = pbcStrndup((const char*)rec.data, rec.len);
            if (!dep || !pushPtr((void***)&fd->deps, &fd->ndeps, dep)) {
                free(dep);
                return PBC_NOMEM;
            }
        }
    }
    /* A file without a name gets "", so the map lookups that follow have a string to measure. */
    if (!fd->name) {
        fd->name = pbcStrndup("", 0);
        if (!fd->name) return PBC_NOMEM;
    }
    return st < 0 ? PBC_MALFORMED : 0;
}

static int registerFile(PbcEnv* env, Pending* pend, FileDesc* fd) {
    WireReader r = {fd->data, fd->data + fd->len};
    WireRecord rec;
    const char* scope = fd->package && fd->package[0] ? fd->package : NULL;
    /* parseFile has already read these bytes to the end without an error, so the loop needs no
       check for malformed records. */
    while (wireNextRecord(&r, &rec) == 1) {
        if (rec.wiretype != WT_BYTES) continue;
        int rc = 0;
        if (rec.number == 4)
            rc = parseMessage(env, pend, scope, rec.data, rec.len, 0);
        else if (rec.number == 5)
            rc = parseEnum(env, scope, rec.data, rec.len);
        else if (rec.number == 7) {
            rc = readExtension(pend, scope, rec.data, rec.len);
        }
        if (rc < 0) return rc;
    }
    return 0;
}

/* Runs after every registration, whole or cut short: it leaves every type consistent.
   0 when memory ran out on the way (a field then joins, resolves or gets its default at a
   later registration). */
static int finish(PbcEnv* env, Pending* pend) {
    int ok = 1;
    /* Extensions join their extended message as "<scope>.<name>". */
    for (size_t i = 0; i < pend->nextensions; ++i) {
        PbcField* f = pend->extensions[i];
        PbcType* target = NULL;
        if (!resolve(env, f->scope, pend->extendees[i], &target)) ok = 0;
        /* An extension whose target is unknown or an enum is dropped without making the
           registration fail. */
        if (!target || target->isEnum) {
            freeField(f);
            continue;
        }
        if (f->scope[0]) {
            /* Extension "note" in scope "pkg" becomes "pkg.note", which keeps it apart from an
               ordinary field named "note". */
            char* named = joinName(f->scope, (const uint8_t*)f->name, strlen(f->name));
            if (!named) {
                freeField(f);
                ok = 0;
                continue;
            }
            free(f->name);
            f->name = named;
        }
        /* addField owns f from here, whether it succeeds or not. */
        if (!addField(target, f)) ok = 0;
    }
    /* Types resolve only now: a field may name a type declared after it. */
    for (size_t i = 0; i < env->types.cap; ++i) {
        if (!env->types.slots[i].key) continue;
        PbcType* t = (PbcType*)env->types.slots[i].value;
        for (size_t j = 0; j < t->nfields; ++j) {
            PbcField* f = t->fields[j];
            /* Fields resolved earlier are skipped; those whose type was not found are tried again
               at each registration. */
            if (!f->typeName || f->sub) continue;
            if (!resolve(env, f->scope, f->typeName, &f->sub)) ok = 0; /* unresolved for now */
            /* The type that was found decides: a field declared as message or without a type turns
               into PT_ENUM when its name leads to an enum. A field whose type is not found gets
               type 0 for now, and a scalar that carries a type name keeps its type and loses sub. */
            if (f->sub &&
                (f->type == 0 || f->type == PT_MESSAGE || f->type == PT_ENUM || f->type == PT_GROUP))
                f->type = f->sub->isEnum ? PT_ENUM : (f->type == PT_GROUP ? PT_GROUP : PT_MESSAGE);
            else if (f->type == PT_MESSAGE || f->type == PT_ENUM || f->type == PT_GROUP)
                f->type = 0;
            else
                f->sub = NULL;
        }
    }
    /* Defaults come after resolving, because an enum's default is looked up among the values of
       f->sub. */
    for (size_t i = 0; i < env->types.cap; ++i) {
        if (!env->types.slots[i].key) continue;
        PbcType* t = (PbcType*)env->types.slots[i].value;
        for (size_t j = 0; j < t->nfields; ++j)
            if (!t->fields[j]->ready) {
                if (setDefault(t->fields[j]))
                    t->fields[j]->ready = 1;
                else
                    ok = 0;
            }
        /* Only types touched since their last rebuild are dirty; the others keep their indexes. */
        if (t->dirty) reindex(t);
    }
    return ok;
}

/* Returns 0 on success, -1 with a message in lastError, or PBC_NOMEM without one. The bytes are
   read in place, so data must stay put during the call. */
int pbcRegister(PbcEnv* env, const uint8_t* data, size_t len) {
    WireReader r = {data, data + len};
    WireRecord rec;
    int st = 0;
    FileDesc* files = NULL;
    size_t nfiles = 0;
    int rc = 0, nomem = 0;
    while (!nomem && (st = wireNextRecord(&r, &rec)) == 1) {
        if (rec.number != 1 || rec.wiretype != WT_BYTES) continue;
        FileDesc* grown = (FileDesc*)pbcRealloc(files, (nfiles + 1) * sizeof(FileDesc));
        if (!grown) {
            nomem = 1;
            break;
        }
        files = grown;
        memset(&files[nfiles], 0, sizeof(FileDesc));
        files[nfiles].data = rec.data;
        files[nfiles].len = rec.len;
        /* The count rises before the result is looked at, so the cleanup also frees what a failed
           parse left behind. */
        int frc = parseFile(&files[nfiles++]);
        if (frc == PBC_NOMEM)
            nomem = 1;
        else if (frc < 0)
            rc = 1;
    }
    /* Tests run from the most general failure down: a set broken at the outer level is reported as
       such even if one of its files was malformed too. */
    if (nomem) {
        rc = PBC_NOMEM;
    } else if (st < 0) {
        pbcSetError(env, "register open google.protobuf.FileDescriptorSet fail");
        rc = -1;
    } else if (nfiles == 0) {
        pbcSetError(env, "register empty");
        rc = -1;
    } else if (rc == 1) {
        pbcSetError(env, "register open fail");
        rc = -1;
    }
    /* Dependencies first; a file already known (or given twice) is skipped. */
    size_t* order = rc == 0 ? (size_t*)pbcAlloc(nfiles * sizeof(size_t)) : NULL;
    size_t norder = 0;
    PbcMap seen = {NULL, 0, 0};
    if (rc == 0 && !order) rc = PBC_NOMEM;
    for (size_t i = 0; rc == 0 && i < nfiles; ++i)
        if (pbcMapGet(&env->files, files[i].name, strlen(files[i].name))) files[i].done = 1;
    /* Each pass takes the files whose dependencies are known or already placed, until a pass
       places none. If A needs B and comes first, pass one places B, pass two A, and pass three
       ends the loop. */
    for (int progress = 1; rc == 0 && progress;) {
        progress = 0;
        for (size_t i = 0; i < nfiles; ++i) {
            FileDesc* fd = &files[i];
            if (fd->done) continue;
            if (pbcMapGet(&seen, fd->name, strlen(fd->name))) {
                fd->done = 1;
                continue;
            }
            int ready = 1;
            for (size_t k = 0; k < fd->ndeps && ready; ++k)
                ready = pbcMapGet(&env->files, fd->deps[k], strlen(fd->deps[k])) ||
                        pbcMapGet(&seen, fd->deps[k], strlen(fd->deps[k]));
            if (!ready) continue;
            /* Only the presence of the name matters in seen, so the value just has to be non-null. */
            if (!pbcMapPut(&seen, fd->name, fd)) {
                rc = PBC_NOMEM;
                break;
            }
            order[norder++] = i;
            fd->done = progress = 1;
        }
    }
    /* A missing dependency or a cycle leaves files undone. This is found before any type has been
       touched. */
    for (size_t i = 0; rc == 0 && i < nfiles; ++i)
        if (!files[i].done) {
            pbcSetError(env, "register dependency error");
            rc = -1;
        }
    if (rc == 0) {
        Pending pend;
        memset(&pend, 0, sizeof pend);
        for (size_t i = 0; i < norder && rc == 0; ++i) {
            int frc = registerFile(env, &pend, &files[order[i]]);
            if (frc == PBC_NOMEM) {
                rc = PBC_NOMEM;
            } else if (frc < 0) {
                pbcSetError(env, "register open fail");
                rc = -1;
            }
        }
        /* Types already in stay, kept consistent; a file counts only once all of it is in. */
        if (!finish(env, &pend) && rc == 0) rc = PBC_NOMEM;
        /* Names are recorded last, so a set that failed can be registered again and its files are
           not skipped as known. The value 1 is a mere marker that pbcMapGet can tell from NULL. */
        for (size_t i = 0; rc == 0 && i < norder; ++i)
            if (!pbcMapPut(&env->files, files[order[i]].name, (void*)1)) rc = PBC_NOMEM;
        /* finish has handed on or freed the extension fields themselves, so only the names and the
           two arrays are left. */
        for (size_t i = 0; i < pend.nextensions; ++i) free(pend.extendees[i]);
        free(pend.extensions);
        free(pend.extendees);
    }
    pbcMapFree(&seen);
    free(order);
    for (size_t i = 0; i < nfiles; ++i) {
        free(files[i].name);
        free(files[i].package);
        for (size_t k = 0; k < files[i].ndeps; ++k) free(files[i].deps[k]);
        free(files[i].deps);
    }
    free(files);
    return rc;
}
