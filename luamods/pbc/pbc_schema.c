#include "pbc_schema.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "wire.h"

extern const unsigned char pbcDescriptorSet[];
extern const size_t pbcDescriptorSetSize;

#define ENV_MAGIC 0x70626345u

void* pbcAlloc(size_t size) {
    void* p = calloc(1, size ? size : 1);
    if (!p) abort(); /* sizes are bounded by the input; running out here is fatal */
    return p;
}

void* pbcRealloc(void* p, size_t size) {
    void* q = realloc(p, size ? size : 1);
    if (!q) abort();
    return q;
}

char* pbcStrndup(const char* s, size_t len) {
    char* d = (char*)pbcAlloc(len + 1);
    memcpy(d, s, len);
    return d;
}

/* ---- map ---- */
struct PbcMapSlot {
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

void* pbcMapGet(const PbcMap* m, const char* key, size_t len) {
    if (!m->cap) return NULL;
    uint32_t h = hashOf(key, len);
    for (size_t i = h & (m->cap - 1);; i = (i + 1) & (m->cap - 1)) {
        struct PbcMapSlot* s = &m->slots[i];
        if (!s->key) return NULL;
        if (s->hash == h && s->len == len && memcmp(s->key, key, len) == 0) return s->value;
    }
}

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

void pbcMapPut(PbcMap* m, const char* key, void* value) {
    size_t len = strlen(key);
    uint32_t h = hashOf(key, len);
    if (m->cap) {
        for (size_t i = h & (m->cap - 1);; i = (i + 1) & (m->cap - 1)) {
            struct PbcMapSlot* s = &m->slots[i];
            if (!s->key) break;
            if (s->hash == h && s->len == len && memcmp(s->key, key, len) == 0) {
                s->value = value;
                return;
            }
        }
    }
    if ((m->count + 1) * 2 > m->cap) {
        PbcMap grown = {NULL, 0, m->cap ? m->cap * 2 : 16};
        grown.slots = (struct PbcMapSlot*)pbcAlloc(grown.cap * sizeof(struct PbcMapSlot));
        for (size_t i = 0; i < m->cap; ++i)
            if (m->slots[i].key)
                mapInsert(&grown, m->slots[i].key, m->slots[i].len, m->slots[i].hash, m->slots[i].value);
        free(m->slots);
        *m = grown;
    }
    mapInsert(m, pbcStrndup(key, len), len, h, value);
}

void pbcMapFree(PbcMap* m) {
    for (size_t i = 0; i < m->cap; ++i) free(m->slots[i].key);
    free(m->slots);
    m->slots = NULL;
    m->count = m->cap = 0;
}

/* ---- lookups ---- */
PbcType* pbcFindType(const PbcEnv* env, const char* name) {
    if (name[0] == '.') ++name;
    return (PbcType*)pbcMapGet(&env->types, name, strlen(name));
}

PbcField* pbcFindField(const PbcType* type, const char* name) {
    return (PbcField*)pbcMapGet(&type->byName, name, strlen(name));
}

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

const PbcEnumValue* pbcEnumByName(const PbcType* e, const char* name, size_t len) {
    for (size_t i = 0; i < e->nvalues; ++i)
        if (strlen(e->values[i].name) == len && memcmp(e->values[i].name, name, len) == 0)
            return &e->values[i];
    return NULL;
}

const PbcEnumValue* pbcEnumByNumber(const PbcType* e, int32_t number) {
    for (size_t i = 0; i < e->nvalues; ++i)
        if (e->values[i].number == number) return &e->values[i];
    return NULL;
}

int pbcFieldCode(const PbcField* f) {
    static const uint8_t codes[19] = {
        0,          CODE_REAL,    CODE_REAL, CODE_INT52,   CODE_UINT52, CODE_INTEGER, CODE_INT64, CODE_INT32,
        CODE_BOOL,  CODE_STRING,  0,         CODE_MESSAGE, CODE_BYTES,  CODE_UINT52,  CODE_ENUM,  CODE_INT32,
        CODE_INT64, CODE_INTEGER, CODE_INT52};
    int code = f->type <= 18 ? codes[f->type] : 0;
    if (code && f->label == LABEL_REPEATED) code |= CODE_REPEATED;
    return code;
}

int pbcIsPackable(int type) {
    return type != 0 && type != PT_STRING && type != PT_BYTES && type != PT_MESSAGE && type != PT_GROUP;
}

int pbcNaturalWireType(int type) {
    switch (type) {
        case PT_DOUBLE:
        case PT_FIXED64:
        case PT_SFIXED64:
            return WT_64BIT;
        case PT_FLOAT:
        case PT_FIXED32:
        case PT_SFIXED32:
            return WT_32BIT;
        case PT_STRING:
        case PT_BYTES:
        case PT_MESSAGE:
            return WT_BYTES;
        case PT_GROUP:
            return WT_GSTART;
        default:
            return WT_VARINT;
    }
}

/* ---- environment ---- */
static void freeField(PbcField* f) {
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
    pbcMapFree(&t->byName);
    for (size_t i = 0; i < t->nvalues; ++i) free(t->values[i].name);
    free(t->values);
    free(t->name);
    free(t);
}

int pbcIsEnv(const void* p) {
    return p && ((const PbcEnv*)p)->magic == ENV_MAGIC;
}

PbcEnv* pbcEnvNew(void) {
    PbcEnv* env = (PbcEnv*)pbcAlloc(sizeof(PbcEnv));
    env->magic = ENV_MAGIC;
    if (pbcRegister(env, pbcDescriptorSet, pbcDescriptorSetSize) != 0) abort(); /* built in; cannot fail */
    env->lastError[0] = 0;
    return env;
}

void pbcEnvDelete(PbcEnv* env) {
    if (!env) return;
    for (size_t i = 0; i < env->types.cap; ++i)
        if (env->types.slots[i].key) freeType((PbcType*)env->types.slots[i].value);
    pbcMapFree(&env->types);
    pbcMapFree(&env->files);
    env->magic = 0;
    free(env);
}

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
    char** extendees;
    size_t nextensions;
    PbcType** touched;
    size_t ntouched;
} Pending;

static void pushPtr(void*** arr, size_t* n, void* p) {
    *arr = (void**)pbcRealloc(*arr, (*n + 1) * sizeof(void*));
    (*arr)[(*n)++] = p;
}

static char* joinName(const char* scope, const uint8_t* name, size_t len) {
    size_t slen = scope ? strlen(scope) : 0;
    char* s = (char*)pbcAlloc(slen + len + 2);
    if (slen) {
        memcpy(s, scope, slen);
        s[slen++] = '.';
    }
    memcpy(s + slen, name, len);
    return s;
}

static PbcType* typeFor(PbcEnv* env, Pending* pend, const char* name, int isEnum) {
    PbcType* t = pbcFindType(env, name);
    if (!t) {
        t = (PbcType*)pbcAlloc(sizeof(PbcType));
        t->name = pbcStrndup(name, strlen(name));
        pbcMapPut(&env->types, name, t);
    }
    t->isEnum = isEnum;
    pushPtr((void***)&pend->touched, &pend->ntouched, t);
    return t;
}

/* Descriptor parse errors return -1. */
static int parseEnum(PbcEnv* env, Pending* pend, const char* scope, const uint8_t* d, size_t n) {
    WireReader r = {d, d + n};
    WireRecord rec;
    int st;
    const uint8_t* name = NULL;
    size_t nameLen = 0;
    while ((st = wireNextRecord(&r, &rec)) == 1)
        if (rec.number == 1 && rec.wiretype == WT_BYTES) {
            name = rec.data;
            nameLen = rec.len;
        }
    if (st < 0 || !name) return -1;
    char* full = joinName(scope, name, nameLen);
    PbcType* t = typeFor(env, pend, full, 1);
    free(full);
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
                number = (int32_t)(uint32_t)v.v;
            }
        }
        if (vst < 0 || !vname) return -1;
        t->values = (PbcEnumValue*)pbcRealloc(t->values, (t->nvalues + 1) * sizeof(PbcEnumValue));
        t->values[t->nvalues].name = pbcStrndup((const char*)vname, vlen);
        t->values[t->nvalues].number = number;
        t->nvalues++;
    }
    return st < 0 ? -1 : 0;
}

static void addField(PbcType* t, PbcField* f) {
    for (size_t i = 0; i < t->nfields; ++i) {
        PbcField* old = t->fields[i];
        if (old->number == f->number || strcmp(old->name, f->name) == 0) {
            /* A field arriving again replaces the old one in place. */
            PbcField tmp = *old;
            *old = *f;
            *f = tmp;
            freeField(f);
            return;
        }
    }
    t->fields = (PbcField**)pbcRealloc(t->fields, (t->nfields + 1) * sizeof(PbcField*));
    t->fields[t->nfields++] = f;
}

static PbcField* parseField(const char* scope, const uint8_t* d, size_t n, char** extendee) {
    WireReader r = {d, d + n};
    WireRecord rec;
    int st;
    PbcField* f = (PbcField*)pbcAlloc(sizeof(PbcField));
    f->label = LABEL_OPTIONAL;
    char* def = NULL;
    while ((st = wireNextRecord(&r, &rec)) == 1) {
        int bytes = rec.wiretype == WT_BYTES, varint = rec.wiretype == WT_VARINT;
        if (rec.number == 1 && bytes) {
            free(f->name);
            f->name = pbcStrndup((const char*)rec.data, rec.len);
        } else if (rec.number == 2 && bytes && extendee) {
            free(*extendee);
            *extendee = pbcStrndup((const char*)rec.data, rec.len);
        } else if (rec.number == 3 && varint) {
            f->number = (int32_t)(uint32_t)rec.v;
        } else if (rec.number == 4 && varint) {
            f->label = (uint8_t)(rec.v >= 1 && rec.v <= 3 ? rec.v : LABEL_OPTIONAL);
        } else if (rec.number == 5 && varint) {
            f->type = (uint8_t)(rec.v <= 18 ? rec.v : 0);
        } else if (rec.number == 6 && bytes) {
            free(f->typeName);
            f->typeName = pbcStrndup((const char*)rec.data, rec.len);
        } else if (rec.number == 7 && bytes) {
            free(def);
            def = pbcStrndup((const char*)rec.data, rec.len);
        } else if (rec.number == 8 && bytes) {
            WireReader orr = {rec.data, rec.data + rec.len};
            WireRecord o;
            int ost;
            while ((ost = wireNextRecord(&orr, &o)) == 1)
                if (o.number == 2 && o.wiretype == WT_VARINT) f->packed = o.v != 0;
            if (ost < 0) st = -1;
            if (st < 0) break;
        }
    }
    if (st < 0 || !f->name || f->number <= 0) {
        free(def);
        free(f->name);
        free(f->typeName);
        free(f);
        return NULL;
    }
    /* An absent type is the descriptor's default, double, unless a type name says more. */
    if (f->type == 0 && !f->typeName) f->type = PT_DOUBLE;
    f->scope = pbcStrndup(scope ? scope : "", scope ? strlen(scope) : 0);
    f->defStr = def; /* interpreted once the type is known */
    if (f->label != LABEL_REPEATED || !pbcIsPackable(f->type)) f->packed = 0;
    return f;
}

/* An extension waits, with its extended message's name, until every file is read. */
static int readExtension(Pending* pend, const char* scope, const uint8_t* d, size_t n) {
    char* extendee = NULL;
    PbcField* f = parseField(scope, d, n, &extendee);
    if (!f || !extendee) {
        free(extendee);
        if (f) freeField(f);
        return -1;
    }
    size_t count = pend->nextensions;
    pushPtr((void***)&pend->extensions, &count, f);
    pushPtr((void***)&pend->extendees, &pend->nextensions, extendee);
    return 0;
}

static int parseMessage(PbcEnv* env, Pending* pend, const char* scope, const uint8_t* d, size_t n,
                        int depth) {
    WireReader r = {d, d + n};
    WireRecord rec;
    int st;
    const uint8_t* name = NULL;
    size_t nameLen = 0;
    if (depth > 100) return -1;
    while ((st = wireNextRecord(&r, &rec)) == 1)
        if (rec.number == 1 && rec.wiretype == WT_BYTES) {
            name = rec.data;
            nameLen = rec.len;
        }
    if (st < 0 || !name) return -1;
    char* full = joinName(scope, name, nameLen);
    PbcType* t = typeFor(env, pend, full, 0);
    int rc = 0;
    r.p = d;
    while (rc == 0 && (st = wireNextRecord(&r, &rec)) == 1) {
        if (rec.wiretype != WT_BYTES) continue;
        if (rec.number == 2) {
            PbcField* f = parseField(full, rec.data, rec.len, NULL);
            if (!f) {
                rc = -1;
                break;
            }
            addField(t, f);
        } else if (rec.number == 3) {
            rc = parseMessage(env, pend, full, rec.data, rec.len, depth + 1);
        } else if (rec.number == 4) {
            rc = parseEnum(env, pend, full, rec.data, rec.len);
        } else if (rec.number == 6) {
            rc = readExtension(pend, full, rec.data, rec.len);
        }
    }
    free(full);
    return rc < 0 || st < 0 ? -1 : 0;
}

static PbcType* resolve(PbcEnv* env, const char* scope, const char* name) {
    if (name[0] == '.') return pbcFindType(env, name + 1);
    size_t slen = strlen(scope), nlen = strlen(name);
    char* buf = (char*)pbcAlloc(slen + nlen + 2);
    PbcType* t = NULL;
    for (;;) {
        memcpy(buf, scope, slen);
        size_t at = slen;
        if (slen) buf[at++] = '.';
        memcpy(buf + at, name, nlen + 1);
        if ((t = pbcFindType(env, buf)) != NULL || slen == 0) break;
        while (slen > 0 && scope[slen - 1] != '.') --slen;
        if (slen > 0) --slen; /* drop the dot too */
    }
    free(buf);
    return t;
}

static void setDefault(PbcField* f) {
    char* def = f->defStr;
    f->defStr = NULL;
    f->defInt = 0;
    f->defReal = 0;
    f->defStrLen = 0;
    switch (f->type) {
        case PT_STRING:
        case PT_BYTES:
            f->defStr = def ? def : pbcStrndup("", 0);
            f->defStrLen = strlen(f->defStr);
            return;
        case PT_DOUBLE:
        case PT_FLOAT:
            if (def) f->defReal = strtod(def, NULL);
            break;
        case PT_BOOL:
            f->defInt = def && strcmp(def, "true") == 0;
            break;
        case PT_ENUM: {
            const PbcEnumValue* v = NULL;
            if (f->sub && def) v = pbcEnumByName(f->sub, def, strlen(def));
            if (!v && f->sub && f->sub->nvalues) v = &f->sub->values[0];
            f->defInt = v ? (uint64_t)(int64_t)v->number : 0;
            f->defEnumName = pbcStrndup(v ? v->name : "", v ? strlen(v->name) : 0);
            break;
        }
        case PT_UINT32:
        case PT_UINT64:
        case PT_FIXED32:
        case PT_FIXED64:
            if (def) f->defInt = strtoull(def, NULL, 0);
            break;
        default:
            if (def) f->defInt = (uint64_t)strtoll(def, NULL, 0);
            break;
    }
    free(def);
}

static int compareNumbers(const void* a, const void* b) {
    int32_t x = (*(PbcField*const*)a)->number, y = (*(PbcField*const*)b)->number;
    return x < y ? -1 : x > y;
}

static void reindex(PbcType* t) {
    free(t->byNumber);
    pbcMapFree(&t->byName);
    t->byNumber = (PbcField**)pbcAlloc(t->nfields * sizeof(PbcField*));
    for (size_t i = 0; i < t->nfields; ++i) {
        t->byNumber[i] = t->fields[i];
        t->fields[i]->index = (uint32_t)i;
        pbcMapPut(&t->byName, t->fields[i]->name, t->fields[i]);
    }
    qsort(t->byNumber, t->nfields, sizeof(PbcField*), compareNumbers);
}

static int parseFile(FileDesc* fd) {
    WireReader r = {fd->data, fd->data + fd->len};
    WireRecord rec;
    int st;
    while ((st = wireNextRecord(&r, &rec)) == 1) {
        if (rec.wiretype != WT_BYTES) continue;
        if (rec.number == 1) {
            free(fd->name);
            fd->name = pbcStrndup((const char*)rec.data, rec.len);
        } else if (rec.number == 2) {
            free(fd->package);
            fd->package = pbcStrndup((const char*)rec.data, rec.len);
        } else if (rec.number == 3) {
            pushPtr((void***)&fd->deps, &fd->ndeps, pbcStrndup((const char*)rec.data, rec.len));
        }
    }
    if (!fd->name) fd->name = pbcStrndup("", 0);
    return st;
}

static int registerFile(PbcEnv* env, Pending* pend, FileDesc* fd) {
    WireReader r = {fd->data, fd->data + fd->len};
    WireRecord rec;
    const char* scope = fd->package && fd->package[0] ? fd->package : NULL;
    while (wireNextRecord(&r, &rec) == 1) {
        if (rec.wiretype != WT_BYTES) continue;
        int rc = 0;
        if (rec.number == 4)
            rc = parseMessage(env, pend, scope, rec.data, rec.len, 0);
        else if (rec.number == 5)
            rc = parseEnum(env, pend, scope, rec.data, rec.len);
        else if (rec.number == 7) {
            rc = readExtension(pend, scope, rec.data, rec.len);
        }
        if (rc < 0) return -1;
    }
    return 0;
}

static void finish(PbcEnv* env, Pending* pend) {
    /* Extensions join their extended message as "<scope>.<name>". */
    for (size_t i = 0; i < pend->nextensions; ++i) {
        PbcField* f = pend->extensions[i];
        PbcType* target = resolve(env, f->scope, pend->extendees[i]);
        if (!target || target->isEnum) {
            freeField(f);
            continue;
        }
        if (f->scope[0]) {
            char* named = joinName(f->scope, (const uint8_t*)f->name, strlen(f->name));
            free(f->name);
            f->name = named;
        }
        addField(target, f);
        pushPtr((void***)&pend->touched, &pend->ntouched, target);
    }
    /* Types resolve only now: a field may name a type declared after it. */
    for (size_t i = 0; i < env->types.cap; ++i) {
        if (!env->types.slots[i].key) continue;
        PbcType* t = (PbcType*)env->types.slots[i].value;
        for (size_t j = 0; j < t->nfields; ++j) {
            PbcField* f = t->fields[j];
            if (!f->typeName || f->sub) continue;
            f->sub = resolve(env, f->scope, f->typeName);
            if (f->sub &&
                (f->type == 0 || f->type == PT_MESSAGE || f->type == PT_ENUM || f->type == PT_GROUP))
                f->type = f->sub->isEnum ? PT_ENUM : (f->type == PT_GROUP ? PT_GROUP : PT_MESSAGE);
            else if (f->type == PT_MESSAGE || f->type == PT_ENUM || f->type == PT_GROUP)
                f->type = 0;
            else
                f->sub = NULL;
        }
    }
    for (size_t i = 0; i < pend->ntouched; ++i) {
        PbcType* t = pend->touched[i];
        for (size_t j = 0; j < t->nfields; ++j)
            if (!t->fields[j]->ready) {
                setDefault(t->fields[j]);
                t->fields[j]->ready = 1;
            }
        reindex(t);
    }
}

int pbcRegister(PbcEnv* env, const uint8_t* data, size_t len) {
    WireReader r = {data, data + len};
    WireRecord rec;
    int st;
    FileDesc* files = NULL;
    size_t nfiles = 0;
    int rc = 0;
    while ((st = wireNextRecord(&r, &rec)) == 1) {
        if (rec.number != 1 || rec.wiretype != WT_BYTES) continue;
        files = (FileDesc*)pbcRealloc(files, (nfiles + 1) * sizeof(FileDesc));
        memset(&files[nfiles], 0, sizeof(FileDesc));
        files[nfiles].data = rec.data;
        files[nfiles].len = rec.len;
        if (parseFile(&files[nfiles++]) < 0) rc = 1;
    }
    if (st < 0) {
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
    size_t* order = (size_t*)pbcAlloc(nfiles * sizeof(size_t));
    size_t norder = 0;
    PbcMap seen = {NULL, 0, 0};
    for (size_t i = 0; rc == 0 && i < nfiles; ++i)
        if (pbcMapGet(&env->files, files[i].name, strlen(files[i].name))) files[i].done = 1;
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
            pbcMapPut(&seen, fd->name, fd);
            order[norder++] = i;
            fd->done = progress = 1;
        }
    }
    for (size_t i = 0; rc == 0 && i < nfiles; ++i)
        if (!files[i].done) {
            pbcSetError(env, "register dependency error");
            rc = -1;
        }
    if (rc == 0) {
        Pending pend;
        memset(&pend, 0, sizeof pend);
        for (size_t i = 0; i < norder && rc == 0; ++i) {
            if (registerFile(env, &pend, &files[order[i]]) < 0) {
                pbcSetError(env, "register open fail");
                rc = -1;
            }
        }
        if (rc != 0) {
            /* Some types may already be in; keep them consistent but record no file. */
        } else {
            for (size_t i = 0; i < norder; ++i) pbcMapPut(&env->files, files[order[i]].name, (void*)1);
        }
        finish(env, &pend);
        for (size_t i = 0; i < pend.nextensions; ++i) free(pend.extendees[i]);
        free(pend.extensions);
        free(pend.extendees);
        free(pend.touched);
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
