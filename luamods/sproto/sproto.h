/* The schema model, the record reader and the zero-packing; no Lua here. */
#ifndef LUAMODS_SPROTO_H
#define LUAMODS_SPROTO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { SP_INTEGER = 0, SP_BOOLEAN = 1, SP_STRING = 2, SP_DOUBLE = 3, SP_STRUCT = 4 };

#define SP_MAX_DEPTH 64
#define SP_MAX_SIZE 0x1000000 /* 16 MiB: the largest encoded object */
#define SP_SLOTS 16

struct sp_type;

struct sp_field {
    const char* name;
    int tag;
    int type;           /* SP_INTEGER .. SP_STRUCT */
    int array;          /* *T */
    int map;            /* *T(): read as key -> value */
    int key;            /* main-index tag of *T(k), or -1 */
    int decimals;       /* integer(n): n; 0 otherwise */
    int binary;         /* string declared as binary */
    double scale;       /* 10^decimals */
    struct sp_type* st; /* element or value type of a struct field */
    int type_index;     /* while loading */
};

struct sp_type {
    const char* name;
    int n; /* fields, by ascending tag */
    struct sp_field* f;
    int max_records; /* header records when every field is present, skips included */
};

#define SP_MAX_SKIP 32768 /* tags one skip record can pass */

struct sp_protocol {
    const char* name;
    int tag;
    struct sp_type* request;  /* or NULL */
    struct sp_type* response; /* or NULL */
    int confirm;              /* "response nil" */
};

struct sproto {
    int type_n;
    struct sp_type* types;
    int protocol_n;
    struct sp_protocol* protocols; /* by ascending tag */
    void* memory;                  /* one block holding everything */
    struct sproto* next_live;
};

/* Parses a schema bundle; NULL when it is invalid, or when memory runs out (*nomem then set). */
struct sproto* sp_create(const void* bundle, size_t size, int* nomem);
void sp_release(struct sproto* sp);

/* Whether a pointer is a live sproto, or a type of a live sproto. Objects reach scripts as
   light userdata, so every call checks the pointer it is given before using it. */
int sp_is_live(const struct sproto* sp);
int sp_is_live_type(const struct sp_type* st);

struct sp_type* sp_find_type(const struct sproto* sp, const char* name);
struct sp_protocol* sp_find_protocol_by_tag(const struct sproto* sp, int tag);
struct sp_protocol* sp_find_protocol_by_name(const struct sproto* sp, const char* name);
struct sp_field* sp_find_field(const struct sp_type* st, int tag);
void sp_dump(const struct sproto* sp);

/* Process-wide slots (0 .. SP_SLOTS-1); a deleted sproto leaves its slots. */
int sp_save_slot(int slot, struct sproto* sp);
struct sproto* sp_load_slot(int slot);

/* Reading one struct: its records in order. */
struct sp_reader {
    const uint8_t* records; /* the u16 records */
    int record_n;
    int next_record;
    int tag;             /* last tag seen */
    const uint8_t* data; /* the data part still to read */
    size_t data_left;
    size_t size; /* whole input */
};

struct sp_record {
    int tag;
    int is_inline;
    uint32_t value;      /* inline value */
    const uint8_t* data; /* data part value */
    uint32_t length;
};

/* 0 on success, -1 when the header does not fit. */
int sp_reader_open(struct sp_reader* r, const void* buf, size_t size);
/* 1: a record; 0: the struct is over; -1: damaged. */
int sp_reader_next(struct sp_reader* r, struct sp_record* rec);
/* Bytes the struct took, once sp_reader_next returned 0. */
size_t sp_reader_consumed(const struct sp_reader* r);

static inline uint32_t sp_u32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static inline uint16_t sp_u16(const uint8_t* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

/* Zero-packing. sp_pack_bound gives the largest output of sp_pack for n input bytes. */
size_t sp_pack_bound(size_t n);
size_t sp_pack(const uint8_t* src, size_t n, uint8_t* out);
/* Unpacked size, or -1 for a damaged stream. With out == NULL only measures. */
long long sp_unpack(const uint8_t* src, size_t n, uint8_t* out, size_t cap);

#ifdef __cplusplus
}
#endif

#endif
