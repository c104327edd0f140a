/*
 * Builds a protobuf message as a tree and writes it out in two walks. Byte fields and packed
 * numbers go into buffers of their node as they are set, and a sub-message becomes a child node
 * linked to its parent. Serializing first sums sizes from the leaves up, since a length prefix
 * precedes the bytes it counts, then copies everything into one buffer. Deleted nodes return to a
 * list in the environment, so free the spares after the last message is deleted.
 */
#include <stdlib.h>
#include <string.h>

#include "pbc_message.h"

int pbcIsWMsg(const void* p) {
    return p && ((const PbcWMsg*)p)->magic == PBC_WMSG_MAGIC;
}

/* Deleted messages are kept, buffers and all, for the messages written next: an encode then
   takes no heap block in the steady state. Big buffers are not kept. */
enum { MAX_SPARES = 256, MAX_KEPT_BUFFER = 64 * 1024 };

PbcWMsg* pbcWMsgNew(PbcEnv* env, PbcType* type) {
    PbcWMsg* w = env->spare;
    if (w) {
        env->spare = w->nextSpare;
        env->nspare--;
        w->nextSpare = NULL;
    } else {
        w = (PbcWMsg*)pbcAlloc(sizeof(PbcWMsg));
        if (!w) return NULL;
    }
    w->magic = PBC_WMSG_MAGIC;
    w->env = env;
    w->type = type;
    w->depth = 0;
    return w;
}

/* Frees the arrays, not what their entries own: callers have already deleted the children and
   freed the packed buffers. */
static void freeMessage(PbcWMsg* w) {
    free(w->children);
    free(w->packed);
    wireBufferFree(&w->main);
    wireBufferFree(&w->flat);
    free(w);
}

static void keepBuffer(WireBuffer* b) {
    if (b->cap > MAX_KEPT_BUFFER) wireBufferFree(b);
    b->len = 0;
}

void pbcWMsgDelete(PbcWMsg* w) {
    if (!w) return;
    for (size_t i = 0; i < w->nchildren; ++i) pbcWMsgDelete(w->children[i].m);
    /* packedFor clears a slot when it takes it, which would lose a buffer left here. */
    for (size_t i = 0; i < w->npacked; ++i) wireBufferFree(&w->packed[i].buf);
    /* From here pbcIsWMsg refuses a pointer to this message, even while it waits as a spare. */
    w->magic = 0;
    PbcEnv* env = w->env;
    if (env->nspare >= MAX_SPARES) {
        freeMessage(w);
        return;
    }
    w->nchildren = 0;
    w->npacked = 0;
    keepBuffer(&w->main);
    keepBuffer(&w->flat);
    w->nextSpare = env->spare;
    env->spare = w;
    env->nspare++;
}

void pbcWMsgFreeSpares(PbcEnv* env) {
    while (env->spare) {
        PbcWMsg* w = env->spare;
        env->spare = w->nextSpare;
        freeMessage(w);
    }
    env->nspare = 0;
}

/* Room for one more element of an array of cap elements; 0 when memory runs out. */
static int growFor(void** arr, size_t n, size_t* cap, size_t size) {
    if (n < *cap) return 1;
    /* Capacity goes 0, 4, 8, 16; on failure the array pointer and capacity stay as they were. */
    size_t grownCap = *cap ? *cap * 2 : 4;
    void* grown = pbcRealloc(*arr, grownCap * size);
    if (!grown) return 0;
    *arr = grown;
    *cap = grownCap;
    return 1;
}

/* NULL when memory runs out. */
static PbcWPacked* packedFor(PbcWMsg* w, const PbcField* f) {
    /* One record per field, so later numbers are appended to it. The pointer returned holds until
       the next growth moves the array. */
    for (size_t i = 0; i < w->npacked; ++i)
        if (w->packed[i].f == f) return &w->packed[i];
    if (!growFor((void**)&w->packed, w->npacked, &w->capPacked, sizeof(PbcWPacked))) return NULL;
    PbcWPacked* p = &w->packed[w->npacked++];
    memset(p, 0, sizeof *p);
    p->f = f;
    return p;
}

int pbcWritePacked(PbcWMsg* w, const PbcField* f, const PbcOut* v) {
    PbcWPacked* p = packedFor(w, f);
    if (!p) return PBC_NOMEM;
    if (pbcEncodeNumber(&p->buf, f->type, v)) return 1;
    if (p->buf.len == 0) { /* made just now: a packed record is never empty */
        wireBufferFree(&p->buf);
        w->npacked--;
    }
    return PBC_NOMEM;
}

int pbcWriteBytes(PbcWMsg* w, const PbcField* f, const uint8_t* data, size_t len) {
    if (f->type != PT_STRING && f->type != PT_BYTES) return 0;
    /* An optional field equal to its default is not written, yet counts as success. */
    if (f->label == LABEL_OPTIONAL && len == f->defStrLen && (len == 0 || memcmp(data, f->defStr, len) == 0))
        return 1;
    if (len > SIZE_MAX - PBC_TAG_AND_VARINT || !wireReserve(&w->main, PBC_TAG_AND_VARINT + len))
        return PBC_NOMEM;
    uint8_t* p = w->main.data + w->main.len;
    p = wireEncodeVarint(p, (uint64_t)(uint32_t)f->number << 3 | WT_BYTES);
    p = wireEncodeVarint(p, len);
    if (len) memcpy(p, data, len);
    w->main.len = (size_t)(p + len - w->main.data);
    return 1;
}

PbcWMsg* pbcWMsgChild(PbcWMsg* w, const PbcField* f, int* nomem) {
    *nomem = 0;
    /* The root has depth 0, so the deepest child has PBC_MAX_DEPTH - 1. NULL with *nomem at 0
       means refused, not out of memory. */
    if (f->type != PT_MESSAGE || !f->sub || w->depth + 1 >= PBC_MAX_DEPTH) return NULL;
    PbcWMsg* c = growFor((void**)&w->children, w->nchildren, &w->capChildren, sizeof(PbcWChild))
                     ? pbcWMsgNew(w->env, f->sub)
                     : NULL;
    if (!c) {
        *nomem = 1;
        return NULL;
    }
    c->depth = w->depth + 1;
    w->children[w->nchildren].f = f;
    w->children[w->nchildren].m = c;
    w->nchildren++;
    return c;
}

/* Each message's size is kept for writing its length prefix after. */
static size_t treeSize(PbcWMsg* w) {
    size_t n = w->main.len;
    for (size_t i = 0; i < w->npacked; ++i) {
        const PbcWPacked* p = &w->packed[i];
        /* The wire type sits in the low three bits and cannot change the tag's size: field 15
           gives 120, one byte, field 16 gives 128, two. */
        n += wireVarintSize((uint64_t)(uint32_t)p->f->number << 3) + wireVarintSize(p->buf.len) + p->buf.len;
    }
    for (size_t i = 0; i < w->nchildren; ++i) {
        size_t c = treeSize(w->children[i].m);
        n += wireVarintSize((uint64_t)(uint32_t)w->children[i].f->number << 3) + wireVarintSize(c) + c;
    }
    w->size = n;
    return n;
}

/* Uses the sizes stored by treeSize, so nothing may be written to the tree between the two walks. */
static int writeTree(const PbcWMsg* w, WireBuffer* out) {
    if (!wirePutBytes(out, w->main.data, w->main.len)) return 0;
    for (size_t i = 0; i < w->npacked; ++i) {
        const PbcWPacked* p = &w->packed[i];
        if (!pbcPutTag(out, p->f->number, WT_BYTES) || !wirePutVarint(out, p->buf.len) ||
            !wirePutBytes(out, p->buf.data, p->buf.len))
            return 0;
    }
    for (size_t i = 0; i < w->nchildren; ++i) {
        if (!pbcPutTag(out, w->children[i].f->number, WT_BYTES) ||
            !wirePutVarint(out, w->children[i].m->size) || !writeTree(w->children[i].m, out))
            return 0;
    }
    return 1;
}

int pbcWMsgSerialize(PbcWMsg* w, WireBuffer* out) {
    /* treeSize runs as an argument of wireReserve, so the sizes are set before writeTree reads
       them. */
    return wireReserve(out, treeSize(w)) && writeTree(w, out);
}
