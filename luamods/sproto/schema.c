/* Loading a schema bundle (itself a sproto-encoded group of types and protocols) into one
   memory block, in two passes over the bundle: the first measures and checks, the second
   fills. Records are read by tag, so a bundle from any writer of the meta-schema loads. */
#include <math.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "sproto.h"

/* 10^18 is the largest power of ten that fits a signed 64-bit integer. */
enum { MAX_DECIMALS = 18 };

/* Shared by both passes over the bundle. The first pass adds up the counts; the second leaves them
   alone and hands out storage in the same order, so each count is exactly the room that gets used. */
struct loader {
    int fill;
    /* counts (first pass) */
    int type_n, field_n, protocol_n;
    size_t text;
    /* storage (second pass) */
    struct sp_type* types;
    struct sp_field* fields;
    struct sp_protocol* protocols;
    char* strings;
    int types_done, fields_done, protocols_done;
};

/* Accepts an inline value or little-endian data of 4 or 8 bytes; other lengths fail. Four bytes
   are sign-extended, so FF FF FF FF reads as -1. */
static int record_int(const struct sp_record* rec, long long* out) {
    if (rec->is_inline) {
        *out = rec->value;
        return 0;
    }
    const uint8_t* p = rec->data;
    if (rec->length == 4) {
        *out = (int32_t)sp_u32(p);
        return 0;
    }
    if (rec->length == 8) {
        uint64_t v = (uint64_t)sp_u32(p) | (uint64_t)sp_u32(p + 4) << 32;
        *out = (long long)v;
        return 0;
    }
    return -1;
}

/* The range is checked before narrowing to int, and *out is left alone on failure. */
static int record_small_int(const struct sp_record* rec, long long low, long long high, int* out) {
    long long v;
    if (record_int(rec, &v) != 0 || v < low || v > high) return -1;
    *out = (int)v;
    return 0;
}

static const char* keep_text(struct loader* ld, const struct sp_record* rec) {
    /* Names are compared with strcmp later, so one with a zero byte inside would be cut short. */
    if (rec->is_inline || memchr(rec->data, 0, rec->length)) return NULL;
    /* The first pass counts the text and its terminator, and returns a non-NULL pointer so that
       callers can test for failure the same way in both passes. */
    if (!ld->fill) {
        ld->text += rec->length + 1;
        return "";
    }
    char* s = ld->strings;
    memcpy(s, rec->data, rec->length);
    s[rec->length] = 0;
    ld->strings += rec->length + 1;
    return s;
}

/* Calls each(ld, element, size, arg) for every struct of an encoded struct array. */
typedef int (*element_fn)(struct loader* ld, const uint8_t* p, size_t size, void* arg);
/* An element is a 4-byte little-endian size and that many bytes: 12 bytes of data hold elements of
   3 and 1 as 4 + 3 + 4 + 1. An empty array succeeds without a call. */
static int each_element(struct loader* ld, const struct sp_record* rec, element_fn each, void* arg) {
    if (rec->is_inline) return -1;
    const uint8_t* p = rec->data;
    size_t left = rec->length;
    while (left > 0) {
        if (left < 4) return -1;
        uint32_t size = sp_u32(p);
        /* left is at least 4 here, so the subtraction cannot wrap, and a huge size cannot overflow
           a sum. */
        if (size > left - 4) return -1;
        if (each(ld, p + 4, size, arg) != 0) return -1;
        p += 4 + (size_t)size;
        left -= 4 + (size_t)size;
    }
    return 0;
}

/* Reads a whole struct; it must use exactly its bytes. */
typedef int (*record_fn)(struct loader* ld, const struct sp_record* rec, void* arg);
static int each_record(struct loader* ld, const uint8_t* p, size_t size, record_fn each, void* arg) {
    struct sp_reader r;
    struct sp_record rec;
    int got;
    if (sp_reader_open(&r, p, size) != 0) return -1;
    while ((got = sp_reader_next(&r, &rec)) == 1) {
        if (each(ld, &rec, arg) != 0) return -1;
    }
    /* The consumed size is only meaningful once the reader has returned 0, hence the order. Bytes
       after the struct fail the load. */
    if (got < 0 || sp_reader_consumed(&r) != size) return -1;
    return 0;
}

struct field_in {
    struct sp_field f;
    int has_name, has_tag, buildin, type; /* -1: absent */
};

static int field_record(struct loader* ld, const struct sp_record* rec, void* arg) {
    struct field_in* in = (struct field_in*)arg;
    long long v;
    switch (rec->tag) {
        case 0:
            in->f.name = keep_text(ld, rec);
            if (!in->f.name) return -1;
            in->has_name = 1;
            return 0;
        case 1:
            /* SP_STRUCT is above this range: a struct field is told by the absence of this record. */
            return record_small_int(rec, 0, SP_DOUBLE, &in->buildin);
        case 2:
            return record_small_int(rec, 0, 0x7fffffff, &in->type);
        case 3:
            in->has_tag = 1;
            return record_small_int(rec, 0, 0x7fffffff, &in->f.tag);
        case 4:
            if (!rec->is_inline) return -1;
            in->f.array = rec->value != 0;
            return 0;
        case 5:
            return record_small_int(rec, 0, 0x7fffffff, &in->f.key);
        case 6:
            if (!rec->is_inline) return -1;
            in->f.map = rec->value != 0;
            return 0;
        default:
            return record_int(rec, &v); /* a later addition: skipped */
    }
}

struct type_in {
    int has_name;
    const char* name;
    int field_n;
    int last_tag;
    struct sp_field* fields; /* second pass */
};

static int field_struct(struct loader* ld, const uint8_t* p, size_t size, void* arg) {
    struct type_in* t = (struct type_in*)arg;
    struct field_in in;
    memset(&in, 0, sizeof in);
    in.f.key = -1;
    in.buildin = -1;
    in.type = -1;
    if (each_record(ld, p, size, field_record, &in) != 0) return -1;
    /* Tags must rise strictly: sp_find_field searches by halves and link_types measures the gaps
       between neighbours. last_tag starts at -1, so a first tag of 0 passes. */
    if (!in.has_name || !in.has_tag || in.f.tag <= t->last_tag) return -1;
    t->last_tag = in.f.tag;
    /* Without a built-in type, type is an index into the type list. It is kept as a number because
       the type it names may come later in the bundle; link_types turns it into a pointer. */
    if (in.buildin < 0) {
        if (in.type < 0) return -1;
        in.f.type = SP_STRUCT;
        in.f.type_index = in.type;
    } else {
        in.f.type = in.buildin;
        in.f.type_index = -1;
        /* With a built-in type, the same number refines it: an integer with 2 has two decimals and
           a scale of 100, and a string with 1 is binary. 0 leaves a plain integer. */
        if (in.f.type == SP_INTEGER && in.type > 0) {
            if (in.type > MAX_DECIMALS) return -1;
            in.f.decimals = in.type;
        } else if (in.f.type == SP_STRING && in.type == 1) {
            in.f.binary = 1;
        }
    }
    in.f.scale = pow(10.0, in.f.decimals);
    /* A main index or a map only makes sense on an array of structs. */
    if ((in.f.key >= 0 || in.f.map) && !(in.f.array && in.f.type == SP_STRUCT)) return -1;
    if (ld->fill) t->fields[t->field_n] = in.f;
    ++t->field_n;
    return 0;
}

static int type_record(struct loader* ld, const struct sp_record* rec, void* arg) {
    struct type_in* t = (struct type_in*)arg;
    if (rec->tag == 0) {
        t->name = keep_text(ld, rec);
        if (!t->name) return -1;
        t->has_name = 1;
        return 0;
    }
    if (rec->tag == 1) return each_element(ld, rec, field_struct, t);
    return 0;
}

static int type_struct(struct loader* ld, const uint8_t* p, size_t size, void* arg) {
    (void)arg;
    struct type_in t;
    memset(&t, 0, sizeof t);
    t.last_tag = -1;
    /* The run starts where the previous type's fields ended; fields_done moves only after the
       whole type is read. */
    if (ld->fill) t.fields = ld->fields + ld->fields_done;
    if (each_record(ld, p, size, type_record, &t) != 0 || !t.has_name) return -1;
    if (ld->fill) {
        struct sp_type* st = &ld->types[ld->types_done++];
        st->name = t.name;
        st->n = t.field_n;
        st->f = t.fields;
        ld->fields_done += t.field_n;
    } else {
        ++ld->type_n;
        ld->field_n += t.field_n;
    }
    return 0;
}

struct protocol_in {
    struct sp_protocol p;
    int has_name, has_tag, request, response;
};

static int protocol_record(struct loader* ld, const struct sp_record* rec, void* arg) {
    struct protocol_in* in = (struct protocol_in*)arg;
    long long v;
    switch (rec->tag) {
        case 0:
            in->p.name = keep_text(ld, rec);
            if (!in->p.name) return -1;
            in->has_name = 1;
            return 0;
        case 1:
            in->has_tag = 1;
            return record_small_int(rec, 0, 0x7fffffff, &in->p.tag);
        case 2:
            return record_small_int(rec, 0, 0x7fffffff, &in->request);
        case 3:
            return record_small_int(rec, 0, 0x7fffffff, &in->response);
        case 4:
            if (!rec->is_inline) return -1;
            in->p.confirm = rec->value != 0;
            return 0;
        default:
            return record_int(rec, &v);
    }
}

static int protocol_struct(struct loader* ld, const uint8_t* p, size_t size, void* arg) {
    (void)arg;
    struct protocol_in in;
    memset(&in, 0, sizeof in);
    in.request = in.response = -1;
    if (each_record(ld, p, size, protocol_record, &in) != 0) return -1;
    if (!in.has_name || !in.has_tag) return -1;
    /* Type indexes wait for the second pass, when type_n is known to be complete whatever the
       order of the bundle's groups. */
    if (!ld->fill) {
        ++ld->protocol_n;
        return 0;
    }
    if (in.request >= ld->type_n || in.response >= ld->type_n) return -1;
    in.p.request = in.request >= 0 ? &ld->types[in.request] : NULL;
    in.p.response = in.response >= 0 ? &ld->types[in.response] : NULL;
    ld->protocols[ld->protocols_done++] = in.p;
    return 0;
}

static int group_record(struct loader* ld, const struct sp_record* rec, void* arg) {
    (void)arg;
    if (rec->tag == 0) return each_element(ld, rec, type_struct, NULL);
    if (rec->tag == 1) return each_element(ld, rec, protocol_struct, NULL);
    return 0;
}

static int by_tag(const void* a, const void* b) {
    int x = ((const struct sp_protocol*)a)->tag, y = ((const struct sp_protocol*)b)->tag;
    return (x > y) - (x < y);
}

/* Struct references, main indexes and maps, once every type is there. */
static int link_types(struct sproto* sp) {
    for (int i = 0; i < sp->type_n; ++i) {
        struct sp_type* st = &sp->types[i];
        long long records = 0;
        int last = -1;
        for (int j = 0; j < st->n; ++j) {
            struct sp_field* f = &st->f[j];
            /* Counts header records: one for the field and one for each started run of SP_MAX_SKIP
               missing tags before it. Tag 5 after tag 2 misses two tags, giving 1 + (2 + 32767) /
               32768 = 2; tag 3 after tag 2 gives 1. long long keeps the sum from overflowing near
               the largest tag. */
            records += 1 + ((long long)f->tag - last - 1 + SP_MAX_SKIP - 1) / SP_MAX_SKIP;
            last = f->tag;
            if (f->type != SP_STRUCT) continue;
            if (f->type_index >= sp->type_n) return -1;
            f->st = &sp->types[f->type_index];
            if (f->map) {
                /* A map's element type has exactly two fields, key then value, and the first
                   becomes the main index in place of any given one. */
                if (f->st->n != 2) return -1;
                f->key = f->st->f[0].tag;
            } else if (f->key >= 0) {
                struct sp_field* k = sp_find_field(f->st, f->key);
                if (!k || k->array || k->type == SP_STRUCT) return -1;
            }
        }
        /* The struct header holds its record count in 16 bits. */
        if (records > 0xffff) return -1;
        st->max_records = (int)records;
    }
    return 0;
}

/* Two types or two protocols of one name would make lookups by name ambiguous. */
static int names_unique(const struct sproto* sp) {
    for (int i = 0; i < sp->type_n; ++i) {
        for (int j = 0; j < i; ++j) {
            if (strcmp(sp->types[i].name, sp->types[j].name) == 0) return 0;
        }
    }
    /* Types and protocols are compared separately, so a type and a protocol may share a name. */
    for (int i = 0; i < sp->protocol_n; ++i) {
        for (int j = 0; j < i; ++j) {
            if (strcmp(sp->protocols[i].name, sp->protocols[j].name) == 0) return 0;
        }
    }
    return 1;
}

/* Guards live_list, the next_live links and slots. */
static pthread_mutex_t live_lock = PTHREAD_MUTEX_INITIALIZER;
static struct sproto* live_list;
/* Slots borrow: they do not keep a schema alive, and sp_release clears the ones that point to it. */
static struct sproto* slots[SP_SLOTS];

struct sproto* sp_create(const void* bundle, size_t size, int* nomem) {
    *nomem = 0;
    struct loader ld;
    memset(&ld, 0, sizeof ld);
    if (each_record(&ld, (const uint8_t*)bundle, size, group_record, NULL) != 0) return NULL;

    /* One block holds everything, so a single free undoes any later failure. Strings go last
       because they need no alignment. */
    size_t bytes = sizeof(struct sproto) + sizeof(struct sp_type) * ld.type_n +
                   sizeof(struct sp_field) * ld.field_n + sizeof(struct sp_protocol) * ld.protocol_n +
                   ld.text;
    char* block = (char*)calloc(1, bytes);
    if (!block) {
        *nomem = 1;
        return NULL;
    }
    struct sproto* sp = (struct sproto*)block;
    char* at = block + sizeof(struct sproto);
    ld.types = (struct sp_type*)at;
    at += sizeof(struct sp_type) * ld.type_n;
    ld.fields = (struct sp_field*)at;
    at += sizeof(struct sp_field) * ld.field_n;
    ld.protocols = (struct sp_protocol*)at;
    at += sizeof(struct sp_protocol) * ld.protocol_n;
    ld.strings = at;
    ld.fill = 1;
    /* This pass can still fail: a protocol may refer to a type index beyond the list. */
    if (each_record(&ld, (const uint8_t*)bundle, size, group_record, NULL) != 0) {
        free(block);
        return NULL;
    }
    sp->memory = block;
    sp->type_n = ld.type_n;
    sp->types = ld.types;
    sp->protocol_n = ld.protocol_n;
    sp->protocols = ld.protocols;
    /* Sorting serves the search by tag and puts equal tags side by side, so comparing neighbours
       finds every duplicate. */
    qsort(sp->protocols, sp->protocol_n, sizeof(struct sp_protocol), by_tag);
    for (int i = 1; i < sp->protocol_n; ++i) {
        if (sp->protocols[i].tag == sp->protocols[i - 1].tag) {
            free(block);
            return NULL;
        }
    }
    if (link_types(sp) != 0 || !names_unique(sp)) {
        free(block);
        return NULL;
    }
    /* The schema is published only once complete, so no other thread can find one that is half
       built or about to be rejected. */
    pthread_mutex_lock(&live_lock);
    sp->next_live = live_list;
    live_list = sp;
    pthread_mutex_unlock(&live_lock);
    return sp;
}

void sp_release(struct sproto* sp) {
    pthread_mutex_lock(&live_lock);
    struct sproto** at = &live_list;
    while (*at && *at != sp) at = &(*at)->next_live;
    if (*at) *at = sp->next_live;
    for (int i = 0; i < SP_SLOTS; ++i) {
        if (slots[i] == sp) slots[i] = NULL;
    }
    pthread_mutex_unlock(&live_lock);
    /* Freed after leaving the list and the slots, so later lookups cannot reach the block. */
    free(sp->memory);
}

int sp_is_live(const struct sproto* sp) {
    int found = 0;
    pthread_mutex_lock(&live_lock);
    /* sp is compared, never read through: it may be any address a script passed in. */
    for (struct sproto* it = live_list; it && !found; it = it->next_live) found = it == sp;
    pthread_mutex_unlock(&live_lock);
    return found;
}

int sp_is_live_type(const struct sp_type* st) {
    int found = 0;
    pthread_mutex_lock(&live_lock);
    for (struct sproto* it = live_list; it && !found; it = it->next_live) {
        /* st is compared with the bounds of each types array and not dereferenced. */
        found = st >= it->types && st < it->types + it->type_n;
    }
    pthread_mutex_unlock(&live_lock);
    return found;
}

int sp_save_slot(int slot, struct sproto* sp) {
    if (slot < 0 || slot >= SP_SLOTS) return -1;
    pthread_mutex_lock(&live_lock);
    slots[slot] = sp;
    pthread_mutex_unlock(&live_lock);
    return 0;
}

struct sproto* sp_load_slot(int slot) {
    if (slot < 0 || slot >= SP_SLOTS) return NULL;
    pthread_mutex_lock(&live_lock);
    struct sproto* sp = slots[slot];
    pthread_mutex_unlock(&live_lock);
    return sp;
}

struct sp_type* sp_find_type(const struct sproto* sp, const char* name) {
    for (int i = 0; i < sp->type_n; ++i) {
        if (strcmp(sp->types[i].name, name) == 0) return &sp->types[i];
    }
    return NULL;
}

/* Relies on the sort in sp_create. With tags 1, 4 and 9, a search for 9 looks at 4, sets low to 2
   and finds it. No protocols means high is -1 and the loop is skipped. */
struct sp_protocol* sp_find_protocol_by_tag(const struct sproto* sp, int tag) {
    int low = 0, high = sp->protocol_n - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int t = sp->protocols[mid].tag;
        if (t == tag) return &sp->protocols[mid];
        if (t < tag)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return NULL;
}

/* A linear scan, as the array is ordered by tag and not by name. */
struct sp_protocol* sp_find_protocol_by_name(const struct sproto* sp, const char* name) {
    for (int i = 0; i < sp->protocol_n; ++i) {
        if (strcmp(sp->protocols[i].name, name) == 0) return &sp->protocols[i];
    }
    return NULL;
}

/* Same search over fields, whose rising order field_struct enforced at load. */
struct sp_field* sp_find_field(const struct sp_type* st, int tag) {
    int low = 0, high = st->n - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int t = st->f[mid].tag;
        if (t == tag) return &st->f[mid];
        if (t < tag)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return NULL;
}
