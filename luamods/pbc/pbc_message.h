/* Decoded messages read field by field, and message trees written field by field.
   No Lua here. */
#ifndef PBC_MESSAGE_H
#define PBC_MESSAGE_H

#include "pbc_value.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PbcRSlot {
    PbcValue* vals;
    size_t n;
    size_t cap;
    struct PbcRMsg** children; /* decoded sub-messages, made on first read */
    size_t nchildren;
} PbcRSlot;

#define PBC_RMSG_MAGIC 0x70626352u
#define PBC_WMSG_MAGIC 0x70626357u

typedef struct PbcRMsg {
    uint32_t magic;
    PbcEnv* env;
    const PbcType* type;
    uint8_t* data; /* own copy for a top-level message; the parent's bytes otherwise */
    size_t len;
    int ownsData;
    PbcRSlot* slots; /* one a field, by field index */
    size_t nslots;
} PbcRMsg;

/* NULL when the bytes do not decode as the type (the reason is in env->lastError), or when
   memory runs out (*nomem then set). */
PbcRMsg* pbcRMsgNew(PbcEnv* env, const PbcType* type, const uint8_t* data, size_t len, int* nomem);
/* The same over bytes the caller keeps alive for the message's life. */
PbcRMsg* pbcRMsgView(PbcEnv* env, const PbcType* type, const uint8_t* data, size_t len, int* nomem);
void pbcRMsgDelete(PbcRMsg* m);
size_t pbcRMsgSize(const PbcRMsg* m, const PbcField* f);
/* The value at index, or NULL when absent (the caller then uses the field's default). */
const PbcValue* pbcRMsgValue(const PbcRMsg* m, const PbcField* f, size_t index);
/* The sub-message at index; an absent one reads as an empty message. NULL when undecodable,
   or when memory runs out (*nomem then set). */
PbcRMsg* pbcRMsgChild(PbcRMsg* m, const PbcField* f, size_t index, int* nomem);
int pbcIsRMsg(const void* p);

typedef struct PbcWPacked {
    const PbcField* f;
    WireBuffer buf;
} PbcWPacked;

typedef struct PbcWChild {
    const PbcField* f;
    struct PbcWMsg* m;
} PbcWChild;

typedef struct PbcWMsg {
    uint32_t magic;
    PbcEnv* env;
    PbcType* type;
    int depth;
    WireBuffer main; /* scalars and unpacked elements, in the order written */
    PbcWPacked* packed;
    size_t npacked, capPacked;
    PbcWChild* children; /* written after everything else, in the order made */
    size_t nchildren, capChildren;
    WireBuffer flat; /* the last serialisation, kept for the pointer handed out */
    size_t size;     /* of the serialisation, while it is written */
    struct PbcWMsg* nextSpare;
} PbcWMsg;

enum { PBC_MAX_DEPTH = 1000 };

/* NULL when memory runs out. */
PbcWMsg* pbcWMsgNew(PbcEnv* env, PbcType* type);
void pbcWMsgDelete(PbcWMsg* w);
int pbcIsWMsg(const void* p);
/* Room for a tag and one varint or fixed-width value. */
#define PBC_TAG_AND_VARINT ((size_t)2 * WIRE_MAX_VARINT)

/* The part of pbcWriteNumber for packed fields. */
int pbcWritePacked(PbcWMsg* w, const PbcField* f, const PbcOut* v);
/* Each returns 1 when written, 0 when the field's type cannot take the value, and PBC_NOMEM
   when memory runs out (the message then holds what it held before). pbcWriteNumber is
   inline: nearly every field goes through it. */
static inline int pbcWriteNumber(PbcWMsg* w, const PbcField* f, const PbcOut* v) {
    if (!pbcIsPackable(f->type)) return 0;
    if (pbcIsDefaultNumber(f, v)) return 1;
    if (f->packed) return pbcWritePacked(w, f, v);
    /* Room for the tag and the value at once: neither can then run out. */
    if (!wireReserve(&w->main, PBC_TAG_AND_VARINT)) return PBC_NOMEM;
    uint8_t* p = w->main.data + w->main.len;
    p = wireEncodeVarint(p, (uint64_t)(uint32_t)f->number << 3 | (uint64_t)pbcNaturalWireType(f->type));
    w->main.len = (size_t)(pbcEncodeNumberAt(p, f->type, v) - w->main.data);
    return 1;
}
int pbcWriteBytes(PbcWMsg* w, const PbcField* f, const uint8_t* data, size_t len);
/* NULL when the field is no message or the tree is already PBC_MAX_DEPTH deep, or when
   memory runs out (*nomem then set). */
PbcWMsg* pbcWMsgChild(PbcWMsg* w, const PbcField* f, int* nomem);
/* The whole tree's bytes appended to out. */
int pbcWMsgSerialize(PbcWMsg* w, WireBuffer* out);

#ifdef __cplusplus
}
#endif
#endif
