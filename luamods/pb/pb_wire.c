/* Growable byte buffer and the varint / fixed-width wire primitives. */
#include <stdlib.h>
#include <string.h>

#include "pb_internal.h"

/* Provides the byte buffer that encoders append to and the primitives that read and skip wire
   data. The append functions reserve room, copy, and then advance size. The readers work on a
   range from p up to but not including e and report bad or cut-off input as 0 or NULL, leaving the
   error to their caller. */
void pb_bufgrow(PbBuffer* b, size_t n) {
    size_t need = b->size + n;
    if (need <= b->cap) return;
    /* Doubling keeps repeated appends cheap; an empty buffer asked for 300 bytes gets 512. */
    size_t cap = b->cap ? b->cap : 256;
    while (cap < need) cap *= 2;
    char* p = (char*)realloc(b->data, cap);
    if (!p) abort(); /* out of memory: nothing sound is left to do */
    b->data = p;
    b->cap = cap;
}

void pb_buffree(PbBuffer* b) {
    free(b->data);
    b->data = NULL;
    b->size = b->cap = 0;
}

void pb_bufbytes(PbBuffer* b, const void* src, size_t n) {
    if (!n) return;
    pb_bufreserve(b, n);
    memcpy(b->data + b->size, src, n);
    b->size += n;
}

void pb_buffixed32(PbBuffer* b, uint32_t v) {
    uint8_t d[4];
    /* Shifting writes the low byte first on any host: 01020304 becomes 04 03 02 01. */
    for (int i = 0; i < 4; ++i) d[i] = (uint8_t)(v >> (8 * i));
    pb_bufbytes(b, d, 4);
}

void pb_buffixed64(PbBuffer* b, uint64_t v) {
    uint8_t d[8];
    for (int i = 0; i < 8; ++i) d[i] = (uint8_t)(v >> (8 * i));
    pb_bufbytes(b, d, 8);
}

/* Counts groups of 7 bits, with at least one byte: 0 and 127 take 1, 128 takes 2. */
int pb_varintsize(uint64_t v) {
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

/* Returns the bytes consumed, or 0 if no final byte comes within ten bytes or before e; *v is then
   untouched. AC 02 gives 44 + (2 << 7) = 300. */
size_t pb_readvarint(const uint8_t* p, const uint8_t* e, uint64_t* v) {
    uint64_t r = 0;
    for (size_t i = 0; i < 10 && p + i < e; ++i) {
        r |= (uint64_t)(p[i] & 0x7F) << (7 * i);
        if (!(p[i] & 0x80)) {
            *v = r;
            return i + 1;
        }
    }
    return 0;
}

/* Expects p just behind the tag and returns the address after the value. */
const uint8_t* pb_skipvalue(const uint8_t* p, const uint8_t* e, int wt, int number, int level) {
    uint64_t v;
    size_t n;
    switch (wt) {
        case WT_VARINT:
            n = pb_readvarint(p, e, &v);
            return n ? p + n : NULL;
        case WT_64BIT:
            return e - p >= 8 ? p + 8 : NULL;
        case WT_32BIT:
            return e - p >= 4 ? p + 4 : NULL;
        case WT_BYTES:
            n = pb_readvarint(p, e, &v);
            if (!n || v > (uint64_t)(e - p - n)) return NULL;
            return p + n + v;
        case WT_GSTART:
            /* Nested groups recurse, so the level bounds the stack depth. */
            if (level >= PB_MAX_LEVEL) return NULL;
            while (p < e) {
                n = pb_readvarint(p, e, &v);
                if (!n) return NULL;
                p += n;
                /* A group ends only with an end tag carrying its own field number. */
                if ((int)(v & 7) == WT_GEND) return (int)(v >> 3) == number ? p : NULL;
                p = pb_skipvalue(p, e, (int)(v & 7), (int)(v >> 3), level + 1);
                if (!p) return NULL;
            }
            return NULL;
        default:
            return NULL;
    }
}

static const char* const kTypeNames[] = {
    "<unknown>", "double",  "float", "int64",  "uint64", "int32",    "fixed64",  "fixed32", "bool",  "string",
    "group",     "message", "bytes", "uint32", "enum",   "sfixed32", "sfixed64", "sint32",  "sint64"};

const char* pb_typename(int type) {
    return type >= 1 && type <= 18 ? kTypeNames[type] : kTypeNames[0];
}

const char* pb_wirename(int wt) {
    static const char* const names[] = {"varint", "64bit", "bytes", "gstart", "gend", "32bit"};
    return wt >= 0 && wt <= 5 ? names[wt] : "<unknown>";
}
