/*
 * Reads and writes protobuf wire data in plain byte ranges. wireSkipValue steps over a value by
 * pointer and recurses into groups, while the WireReader functions move a cursor and refuse
 * groups. The write functions reserve room first, which may go through wireGrow, then store the
 * bytes and advance len. Byte values that are read point into the input, so the input must outlive
 * them.
 */
#include "wire.h"

#include <stdlib.h>
#include <string.h>

const uint8_t* wireSkipValue(const uint8_t* p, const uint8_t* e, int wt, int number, int maxlevel) {
    uint64_t v;
    size_t n;
    switch (wt) {
        case WT_VARINT:
            n = wireVarint(p, e, &v);
            return n ? p + n : NULL;
        case WT_64BIT:
            return e - p >= 8 ? p + 8 : NULL;
        case WT_32BIT:
            return e - p >= 4 ? p + 4 : NULL;
        case WT_BYTES:
            n = wireVarint(p, e, &v);
            /* Compares the length with the bytes left instead of adding it to p first, as a huge v
               would take the pointer out of range. */
            if (!n || v > (uint64_t)(e - p - n)) return NULL;
            return p + n + v;
        case WT_GSTART:
            if (maxlevel <= 0) return NULL;
            while (p < e) {
                n = wireVarint(p, e, &v);
                if (!n) return NULL;
                p += n;
                /* The end tag must carry the group's own number: 0x1c is 28, so 28 & 7 is WT_GEND
                   and 28 >> 3 ends group 3. */
                if ((int)(v & 7) == WT_GEND) return (int)(v >> 3) == number ? p : NULL;
                p = wireSkipValue(p, e, (int)(v & 7), (int)(v >> 3), maxlevel - 1);
                if (!p) return NULL;
            }
            return NULL;
        default:
            return NULL;
    }
}

int wireReadBytes(WireReader* r, const uint8_t** data, size_t* len) {
    uint64_t n;
    if (!wireReadVarint(r, &n)) return 0;
    if (n > (uint64_t)(r->end - r->p)) return 0;
    *data = r->p;
    *len = (size_t)n;
    r->p += n;
    return 1;
}

int wireSkip(WireReader* r, int wiretype) {
    uint64_t v;
    uint32_t v32;
    const uint8_t* d;
    size_t n;
    switch (wiretype) {
        case WT_VARINT:
            return wireReadVarint(r, &v);
        case WT_64BIT:
            return wireReadFixed64(r, &v);
        case WT_32BIT:
            return wireReadFixed32(r, &v32);
        case WT_BYTES:
            return wireReadBytes(r, &d, &n);
        default:
            return 0;
    }
}

int wireNextRecord(WireReader* r, WireRecord* rec) {
    uint64_t tag;
    uint32_t v32;
    if (r->p >= r->end) return 0;
    /* For example, tag 0x12 is field number 2 with wire type 2, WT_BYTES. */
    if (!wireReadVarint(r, &tag) || tag > 0xffffffffu || (tag >> 3) == 0) return -1;
    rec->number = (uint32_t)(tag >> 3);
    rec->wiretype = (int)(tag & 7);
    rec->data = NULL;
    rec->len = 0;
    rec->v = 0;
    switch (rec->wiretype) {
        case WT_VARINT:
            return wireReadVarint(r, &rec->v) ? 1 : -1;
        case WT_64BIT:
            return wireReadFixed64(r, &rec->v) ? 1 : -1;
        case WT_32BIT:
            if (!wireReadFixed32(r, &v32)) return -1;
            rec->v = v32;
            return 1;
        case WT_BYTES:
            return wireReadBytes(r, &rec->data, &rec->len) ? 1 : -1;
        default:
            return -1;
    }
}

void wireBufferFree(WireBuffer* b) {
    free(b->data);
    b->data = NULL;
    b->len = b->cap = 0;
}

/* Doubles from 64 until extra fits: with cap 64, len 60 and extra 100 it tries 128 (68 free), then
   takes 256 (196 free). */
int wireGrow(WireBuffer* b, size_t extra) {
    if (b->cap - b->len >= extra) return 1;
    size_t cap = b->cap ? b->cap : 64;
    while (cap - b->len < extra) {
        if (cap > ((size_t)-1) / 2) return 0;
        cap *= 2;
    }
    /* Held in a local because a failed realloc leaves the old block allocated, and b->data must go
       on owning it. */
    uint8_t* data = (uint8_t*)realloc(b->data, cap);
    if (!data) return 0;
    b->data = data;
    b->cap = cap;
    return 1;
}

int wirePutBytes(WireBuffer* b, const void* data, size_t len) {
    if (!wireReserve(b, len)) return 0;
    if (len) memcpy(b->data + b->len, data, len);
    b->len += len;
    return 1;
}

int wirePutFixed32(WireBuffer* b, uint32_t v) {
    if (!wireReserve(b, 4)) return 0;
    /* The encoder returns the end of what it wrote, so its distance from the start of the buffer
       is the new length. */
    b->len = (size_t)(wireEncodeFixed32(b->data + b->len, v) - b->data);
    return 1;
}

int wirePutFixed64(WireBuffer* b, uint64_t v) {
    if (!wireReserve(b, 8)) return 0;
    b->len = (size_t)(wireEncodeFixed64(b->data + b->len, v) - b->data);
    return 1;
}
