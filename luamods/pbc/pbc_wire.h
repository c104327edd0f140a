/* Protobuf wire primitives: a bounded reader over bytes and a growing byte buffer. */
#ifndef PBC_WIRE_H
#define PBC_WIRE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { WT_VARINT = 0, WT_64BIT = 1, WT_BYTES = 2, WT_GSTART = 3, WT_GEND = 4, WT_32BIT = 5 };

typedef struct PbcReader {
    const uint8_t* p;
    const uint8_t* end;
} PbcReader;

/* Each returns 0 when the input is truncated or malformed. */
int pbcReadVarint(PbcReader* r, uint64_t* out);
int pbcReadFixed32(PbcReader* r, uint32_t* out);
int pbcReadFixed64(PbcReader* r, uint64_t* out);
int pbcReadBytes(PbcReader* r, const uint8_t** data, size_t* len);
/* Skips one value of the given wire type; groups are not supported and fail. */
int pbcSkip(PbcReader* r, int wiretype);

/* One tag and its value: numbers in v, length-delimited values in data/len. */
typedef struct PbcRecord {
    uint32_t number;
    int wiretype;
    uint64_t v;
    const uint8_t* data;
    size_t len;
} PbcRecord;

/* 1: a record was read; 0: the input ended cleanly; -1: malformed (including groups). */
int pbcNextRecord(PbcReader* r, PbcRecord* rec);

typedef struct PbcBuffer {
    uint8_t* data;
    size_t len;
    size_t cap;
} PbcBuffer;

void pbcBufferFree(PbcBuffer* b);
/* Returns 0 when memory runs out; the buffer then stays as it was. */
int pbcBufferReserve(PbcBuffer* b, size_t extra);
int pbcPutBytes(PbcBuffer* b, const void* data, size_t len);
int pbcPutVarint(PbcBuffer* b, uint64_t v);
int pbcPutFixed32(PbcBuffer* b, uint32_t v);
int pbcPutFixed64(PbcBuffer* b, uint64_t v);
size_t pbcVarintSize(uint64_t v);

static inline uint32_t pbcZigzag32(int32_t v) {
    return ((uint32_t)v << 1) ^ (uint32_t)(v >> 31);
}
static inline uint64_t pbcZigzag64(int64_t v) {
    return ((uint64_t)v << 1) ^ (uint64_t)(v >> 63);
}
static inline int32_t pbcUnzigzag32(uint32_t v) {
    return (int32_t)((v >> 1) ^ (0u - (v & 1)));
}
static inline int64_t pbcUnzigzag64(uint64_t v) {
    return (int64_t)((v >> 1) ^ (0ull - (v & 1)));
}

/* A double to a 64-bit integer without undefined behaviour: truncated toward zero,
   saturated at the ends of the range, NaN gives 0. */
int64_t pbcDoubleToInt64(double d);
uint64_t pbcDoubleToUint64(double d);

#ifdef __cplusplus
}
#endif
#endif
