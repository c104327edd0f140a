#include <stdlib.h>
#include <string.h>

#include "pbc_message.h"

#define WMSG_MAGIC 0x70626357u

int pbcIsWMsg(const void* p) {
    return p && ((const PbcWMsg*)p)->magic == WMSG_MAGIC;
}

PbcWMsg* pbcWMsgNew(PbcEnv* env, const PbcType* type) {
    PbcWMsg* w = (PbcWMsg*)pbcAlloc(sizeof(PbcWMsg));
    if (!w) return NULL;
    w->magic = WMSG_MAGIC;
    w->env = env;
    w->type = type;
    return w;
}

void pbcWMsgDelete(PbcWMsg* w) {
    if (!w) return;
    for (size_t i = 0; i < w->nchildren; ++i) pbcWMsgDelete(w->children[i].m);
    for (size_t i = 0; i < w->npacked; ++i) wireBufferFree(&w->packed[i].buf);
    free(w->children);
    free(w->packed);
    wireBufferFree(&w->main);
    wireBufferFree(&w->flat);
    w->magic = 0;
    free(w);
}

/* NULL when memory runs out. */
static PbcWPacked* packedFor(PbcWMsg* w, const PbcField* f) {
    for (size_t i = 0; i < w->npacked; ++i)
        if (w->packed[i].f == f) return &w->packed[i];
    PbcWPacked* grown = (PbcWPacked*)pbcRealloc(w->packed, (w->npacked + 1) * sizeof(PbcWPacked));
    if (!grown) return NULL;
    w->packed = grown;
    PbcWPacked* p = &w->packed[w->npacked++];
    memset(p, 0, sizeof *p);
    p->f = f;
    return p;
}

static int writePacked(PbcWMsg* w, const PbcField* f, const PbcOut* v) {
    PbcWPacked* p = packedFor(w, f);
    if (!p) return PBC_NOMEM;
    if (pbcEncodeNumber(&p->buf, f->type, v)) return 1;
    if (p->buf.len == 0) { /* made just now: a packed record is never empty */
        wireBufferFree(&p->buf);
        w->npacked--;
    }
    return PBC_NOMEM;
}

int pbcWriteNumber(PbcWMsg* w, const PbcField* f, const PbcOut* v) {
    if (!pbcIsPackable(f->type)) return 0;
    if (pbcIsDefaultNumber(f, v)) return 1;
    if (f->packed) return writePacked(w, f, v);
    size_t len = w->main.len;
    if (pbcPutTag(&w->main, f->number, pbcNaturalWireType(f->type)) && pbcEncodeNumber(&w->main, f->type, v))
        return 1;
    w->main.len = len;
    return PBC_NOMEM;
}

int pbcWriteBytes(PbcWMsg* w, const PbcField* f, const uint8_t* data, size_t len) {
    if (f->type != PT_STRING && f->type != PT_BYTES) return 0;
    if (f->label == LABEL_OPTIONAL && len == f->defStrLen && (len == 0 || memcmp(data, f->defStr, len) == 0))
        return 1;
    size_t at = w->main.len;
    if (pbcPutTag(&w->main, f->number, WT_BYTES) && wirePutVarint(&w->main, len) &&
        wirePutBytes(&w->main, data, len))
        return 1;
    w->main.len = at;
    return PBC_NOMEM;
}

PbcWMsg* pbcWMsgChild(PbcWMsg* w, const PbcField* f, int* nomem) {
    *nomem = 0;
    if (f->type != PT_MESSAGE || !f->sub || w->depth + 1 >= PBC_MAX_DEPTH) return NULL;
    PbcWChild* grown = (PbcWChild*)pbcRealloc(w->children, (w->nchildren + 1) * sizeof(PbcWChild));
    PbcWMsg* c = grown ? pbcWMsgNew(w->env, f->sub) : NULL;
    if (grown) w->children = grown;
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

static size_t treeSize(const PbcWMsg* w) {
    size_t n = w->main.len;
    for (size_t i = 0; i < w->npacked; ++i) {
        const PbcWPacked* p = &w->packed[i];
        n += wireVarintSize((uint64_t)(uint32_t)p->f->number << 3) + wireVarintSize(p->buf.len) + p->buf.len;
    }
    for (size_t i = 0; i < w->nchildren; ++i) {
        size_t c = treeSize(w->children[i].m);
        n += wireVarintSize((uint64_t)(uint32_t)w->children[i].f->number << 3) + wireVarintSize(c) + c;
    }
    return n;
}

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
            !wirePutVarint(out, treeSize(w->children[i].m)) || !writeTree(w->children[i].m, out))
            return 0;
    }
    return 1;
}

int pbcWMsgSerialize(const PbcWMsg* w, WireBuffer* out) {
    return wireReserve(out, treeSize(w)) && writeTree(w, out);
}
