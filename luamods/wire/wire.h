/* The protobuf wire format, shared by pb and protobuf.c: varints, zigzag, fixed-width values
 * and length-delimited bytes, read with bounds checks and written into a growing buffer.
 * No Lua here; running out of memory is reported to the caller, which raises. */
#ifndef WIRE_H
#define WIRE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { WT_VARINT = 0, WT_64BIT = 1, WT_BYTES = 2, WT_GSTART = 3, WT_GEND = 4, WT_32BIT = 5 };
enum { WIRE_MAX_VARINT = 10 };

/* ---- reading from [p, e) ---- */

/* Reads a varint; returns the bytes used, or 0 when it is truncated or longer than 10 bytes.
 * Bits past the 64th are dropped, as protobuf parsers do. */
static inline size_t wireVarint(const uint8_t* p, const uint8_t* e, uint64_t* v) {
    if (p < e && !(*p & 0x80)) {
        *v = *p;
        return 1;
    }
    uint64_t r = 0;
    for (size_t i = 0; i < WIRE_MAX_VARINT && p + i < e; ++i) {
        r |= (uint64_t)(p[i] & 0x7F) << (7 * i);
        if (!(p[i] & 0x80)) {
            *v = r;
            return i + 1;
        }
    }
    *v = 0;
    return 0;
}

/* The caller has checked that 4 (8) bytes are there. */
static inline uint32_t wireFixed32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static inline uint64_t wireFixed64(const uint8_t* p) {
    return (uint64_t)wireFixed32(p + 4) << 32 | wireFixed32(p);
}

/* Skips one value of wire type wt; a group (of field number) is skipped up to its end tag,
 * nesting at most maxlevel groups. Returns the position after it, or NULL when malformed. */
const uint8_t* wireSkipValue(const uint8_t* p, const uint8_t* e, int wt, int number, int maxlevel);

/* ---- reading through a cursor: every call returns 0 when the input is truncated or
 * malformed; varints that carry more than 64 bits count as malformed here ---- */

typedef struct WireReader {
    const uint8_t* p;
    const uint8_t* end;
} WireReader;

static inline int wireReadVarint(WireReader* r, uint64_t* out) {
    size_t n = wireVarint(r->p, r->end, out);
    if (!n || (n == WIRE_MAX_VARINT && r->p[WIRE_MAX_VARINT - 1] > 1)) return 0;
    r->p += n;
    return 1;
}
static inline int wireReadFixed32(WireReader* r, uint32_t* out) {
    if (r->end - r->p < 4) return 0;
    *out = wireFixed32(r->p);
    r->p += 4;
    return 1;
}
static inline int wireReadFixed64(WireReader* r, uint64_t* out) {
    if (r->end - r->p < 8) return 0;
    *out = wireFixed64(r->p);
    r->p += 8;
    return 1;
}
int wireReadBytes(WireReader* r, const uint8_t** data, size_t* len);
/* Skips one value of the given wire type; groups are not supported and fail. */
int wireSkip(WireReader* r, int wiretype);

/* One tag and its value: numbers in v, length-delimited values in data/len. */
typedef struct WireRecord {
    uint32_t number;
    int wiretype;
    uint64_t v;
    const uint8_t* data;
    size_t len;
} WireRecord;

/* 1: a record was read; 0: the input ended cleanly; -1: malformed (groups included). */
int wireNextRecord(WireReader* r, WireRecord* rec);

/* ---- writing ---- */

typedef struct WireBuffer {
    uint8_t* data;
    size_t len;
    size_t cap;
} WireBuffer;

void wireBufferFree(WireBuffer* b);
/* The wire*Put functions and wireReserve return 0 when memory runs out; the buffer then
 * holds what it held before. */
int wireGrow(WireBuffer* b, size_t extra);
static inline int wireReserve(WireBuffer* b, size_t extra) {
    return b->cap - b->len >= extra || wireGrow(b, extra);
}
int wirePutBytes(WireBuffer* b, const void* data, size_t len);
/* Writes v as a varint at p, which has room for it; returns the end. */
static inline uint8_t* wireEncodeVarint(uint8_t* p, uint64_t v) {
    while (v >= 0x80) {
        *p++ = (uint8_t)(v | 0x80);
        v >>= 7;
    }
    *p++ = (uint8_t)v;
    return p;
}
/* Little-endian at p, which has room; return the end. */
static inline uint8_t* wireEncodeFixed32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
    return p + 4;
}
static inline uint8_t* wireEncodeFixed64(uint8_t* p, uint64_t v) {
    return wireEncodeFixed32(wireEncodeFixed32(p, (uint32_t)v), (uint32_t)(v >> 32));
}
static inline int wirePutVarint(WireBuffer* b, uint64_t v) {
    if (!wireReserve(b, WIRE_MAX_VARINT)) return 0;
    b->len = (size_t)(wireEncodeVarint(b->data + b->len, v) - b->data);
    return 1;
}
int wirePutFixed32(WireBuffer* b, uint32_t v);
int wirePutFixed64(WireBuffer* b, uint64_t v);
static inline size_t wireVarintSize(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

static inline uint32_t wireZigzag32(int32_t v) {
    return ((uint32_t)v << 1) ^ (uint32_t)(v >> 31);
}
static inline uint64_t wireZigzag64(int64_t v) {
    return ((uint64_t)v << 1) ^ (uint64_t)(v >> 63);
}
static inline int32_t wireUnzigzag32(uint32_t v) {
    return (int32_t)((v >> 1) ^ (0u - (v & 1)));
}
static inline int64_t wireUnzigzag64(uint64_t v) {
    return (int64_t)((v >> 1) ^ (0ull - (v & 1)));
}

#ifdef __cplusplus
}
#endif
#endif
