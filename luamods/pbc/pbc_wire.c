/*
 * Reads and writes the protobuf wire format at byte level. Readers move a cursor through borrowed
 * input and check each read against its end; writers append to a growable buffer, reserving room
 * before they store. Both return 0 on failure, while the record reader separates a clean end (0)
 * from damage (-1).
 */
#include "pbc_wire.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

/* Seven bits per byte, lowest group first: 0xAC 0x02 gives 0x2C + (2 << 7) = 300. The cursor is
   not put back on failure. */
int pbcReadVarint(PbcReader* r, uint64_t* out) {
    uint64_t v = 0;
    for (int shift = 0; shift < 70; shift += 7) {
        if (r->p >= r->end) return 0;
        uint8_t byte = *r->p++;
        /* The tenth byte lands at bit 63, so only its lowest bit still fits. */
        if (shift == 63 && byte > 1) return 0; /* more than 64 bits */
        v |= (uint64_t)(byte & 0x7f) << shift;
        if (!(byte & 0x80)) {
            *out = v;
            return 1;
        }
    }
    return 0;
}

int pbcReadFixed32(PbcReader* r, uint32_t* out) {
    if (r->end - r->p < 4) return 0;
    const uint8_t* p = r->p;
    *out = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    r->p += 4;
    return 1;
}

int pbcReadFixed64(PbcReader* r, uint64_t* out) {
    uint32_t lo = 0, hi = 0;
    /* Checking all eight bytes first means neither half can fail below, and a short input consumes
       nothing. */
    if (r->end - r->p < 8) return 0;
    pbcReadFixed32(r, &lo);
    pbcReadFixed32(r, &hi);
    *out = (uint64_t)hi << 32 | lo;
    return 1;
}

int pbcReadBytes(PbcReader* r, const uint8_t** data, size_t* len) {
    uint64_t n;
    if (!pbcReadVarint(r, &n)) return 0;
    /* Compared as a count before the cursor moves, so a huge length cannot carry the pointer past
       the end. */
    if (n > (uint64_t)(r->end - r->p)) return 0;
    *data = r->p;
    *len = (size_t)n;
    r->p += n;
    return 1;
}

int pbcSkip(PbcReader* r, int wiretype) {
    uint64_t v;
    uint32_t v32;
    const uint8_t* d;
    size_t n;
    switch (wiretype) {
        case WT_VARINT:
            return pbcReadVarint(r, &v);
        case WT_64BIT:
            return pbcReadFixed64(r, &v);
        case WT_32BIT:
            return pbcReadFixed32(r, &v32);
        case WT_BYTES:
            return pbcReadBytes(r, &d, &n);
        default:
            return 0;
    }
}

int pbcNextRecord(PbcReader* r, PbcRecord* rec) {
    uint64_t tag;
    uint32_t v32;
    if (r->p >= r->end) return 0;
    /* A tag must fit 32 bits and field number 0 is invalid. */
    if (!pbcReadVarint(r, &tag) || tag > 0xffffffffu || (tag >> 3) == 0) return -1;
    rec->number = (uint32_t)(tag >> 3);
    rec->wiretype = (int)(tag & 7);
    rec->data = NULL;
    rec->len = 0;
    rec->v = 0;
    switch (rec->wiretype) {
        case WT_VARINT:
            return pbcReadVarint(r, &rec->v) ? 1 : -1;
        case WT_64BIT:
            return pbcReadFixed64(r, &rec->v) ? 1 : -1;
        case WT_32BIT:
            if (!pbcReadFixed32(r, &v32)) return -1;
            rec->v = v32;
            return 1;
        case WT_BYTES:
            return pbcReadBytes(r, &rec->data, &rec->len) ? 1 : -1;
        default:
            /* Group markers (wire types 3 and 4) are refused along with undefined ones, which ends
               the whole message. */
            return -1;
    }
}

void pbcBufferFree(PbcBuffer* b) {
    free(b->data);
    b->data = NULL;
    b->len = b->cap = 0;
}

int pbcBufferReserve(PbcBuffer* b, size_t extra) {
    /* Relies on len never exceeding cap, since the subtraction is unsigned. */
    if (b->cap - b->len >= extra) return 1;
    size_t cap = b->cap ? b->cap : 64;
    while (cap - b->len < extra) {
        /* Stops before doubling could overflow size_t. */
        if (cap > ((size_t)-1) / 2) return 0;
        cap *= 2;
    }
    uint8_t* data = (uint8_t*)realloc(b->data, cap);
    /* On failure the old block is still owned by the buffer and its contents are intact. */
    if (!data) return 0;
    b->data = data;
    b->cap = cap;
    return 1;
}

int pbcPutBytes(PbcBuffer* b, const void* data, size_t len) {
    if (!pbcBufferReserve(b, len)) return 0;
    if (len) memcpy(b->data + b->len, data, len);
    b->len += len;
    return 1;
}

int pbcPutVarint(PbcBuffer* b, uint64_t v) {
    /* Ten bytes is the longest 64-bit varint, so the loop below needs no checks. */
    if (!pbcBufferReserve(b, 10)) return 0;
    uint8_t* p = b->data + b->len;
    while (v >= 0x80) {
        *p++ = (uint8_t)(v | 0x80);
        v >>= 7;
    }
    *p++ = (uint8_t)v;
    b->len = (size_t)(p - b->data);
    return 1;
}

int pbcPutFixed32(PbcBuffer* b, uint32_t v) {
    uint8_t bytes[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    return pbcPutBytes(b, bytes, 4);
}

int pbcPutFixed64(PbcBuffer* b, uint64_t v) {
    return pbcPutFixed32(b, (uint32_t)v) && pbcPutFixed32(b, (uint32_t)(v >> 32));
}

size_t pbcVarintSize(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

int64_t pbcDoubleToInt64(double d) {
    if (isnan(d)) return 0;
    /* Clamps first, because converting an out-of-range double to an integer is undefined in C. */
    if (d >= 9223372036854775808.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return (int64_t)d;
}

uint64_t pbcDoubleToUint64(double d) {
    /* Values of -1 or less go through int64 and keep their two's complement bits, so -1.0 gives
       UINT64_MAX; NaN gives 0, and -0.5 truncates to 0 below. */
    if (isnan(d) || d <= -1.0) return d <= -1.0 ? (uint64_t)pbcDoubleToInt64(d) : 0;
    if (d >= 18446744073709551616.0) return UINT64_MAX;
    return (uint64_t)d;
}
