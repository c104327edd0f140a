#include <stdlib.h>
#include <string.h>

#include "pbc_message.h"

#define WMSG_MAGIC 0x70626357u

int pbcIsWMsg(const void* p) {
    return p && ((const PbcWMsg*)p)->magic == WMSG_MAGIC;
}

PbcWMsg* pbcWMsgNew(PbcEnv* env, const PbcType* type) {
    PbcWMsg* w = (PbcWMsg*)pbcAlloc(sizeof(PbcWMsg));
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

static WireBuffer* packedBuffer(PbcWMsg* w, const PbcField* f) {
    for (size_t i = 0; i < w->npacked; ++i)
        if (w->packed[i].f == f) return &w->packed[i].buf;
    w->packed = (PbcWPacked*)pbcRealloc(w->packed, (w->npacked + 1) * sizeof(PbcWPacked));
    PbcWPacked* p = &w->packed[w->npacked++];
    memset(p, 0, sizeof *p);
    p->f = f;
    return &p->buf;
}

int pbcWriteNumber(PbcWMsg* w, const PbcField* f, const PbcOut* v) {
    if (!pbcIsPackable(f->type)) return 0;
    if (pbcIsDefaultNumber(f, v)) return 1;
    if (f->packed) return pbcEncodeNumber(packedBuffer(w, f), f->type, v);
    return pbcPutTag(&w->main, f->number, pbcNaturalWireType(f->type)) &&
           pbcEncodeNumber(&w->main, f->type, v);
}

int pbcWriteBytes(PbcWMsg* w, const PbcField* f, const uint8_t* data, size_t len) {
    if (f->type != PT_STRING && f->type != PT_BYTES) return 0;
    if (f->label == LABEL_OPTIONAL && len == f->defStrLen && (len == 0 || memcmp(data, f->defStr, len) == 0))
        return 1;
    return pbcPutTag(&w->main, f->number, WT_BYTES) && wirePutVarint(&w->main, len) &&
           wirePutBytes(&w->main, data, len);
}

PbcWMsg* pbcWMsgChild(PbcWMsg* w, const PbcField* f) {
    if (f->type != PT_MESSAGE || !f->sub || w->depth + 1 >= PBC_MAX_DEPTH) return NULL;
    PbcWMsg* c = pbcWMsgNew(w->env, f->sub);
    c->depth = w->depth + 1;
    w->children = (PbcWChild*)pbcRealloc(w->children, (w->nchildren + 1) * sizeof(PbcWChild));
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
