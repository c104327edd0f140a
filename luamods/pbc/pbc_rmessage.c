/*
 * Decodes a message once into per-field slots of values and answers reads by field and index from
 * them. pbcDecodeMessage hands the values to store, which appends them or, for a single field,
 * overwrites. A submessage is decoded when pbcRMsgChild first asks for it, from bytes its parent's
 * value points to, and is kept under that parent. The byte buffer must therefore outlive the tree,
 * and deleting the root frees the children too.
 */
#include <stdlib.h>
#include <string.h>

#include "pbc_message.h"

int pbcIsRMsg(const void* p) {
    return p && ((const PbcRMsg*)p)->magic == PBC_RMSG_MAGIC;
}

static void freeTree(PbcRMsg* m, int ownsData);

static int store(void* ud, const PbcField* f, const PbcValue* v) {
    PbcRMsg* m = (PbcRMsg*)ud;
    if (f->index >= m->nslots) return 0; /* a field the type gained after this message was made */
    PbcRSlot* s = &m->slots[f->index];
    if (f->label != LABEL_REPEATED) s->n = 0; /* the last one wins */
    if (s->n == s->cap) {
        /* Capacity goes 1, 2, 4 and so on, so a single field never needs more than one value. */
        size_t cap = s->cap ? s->cap * 2 : 1;
        PbcValue* vals = (PbcValue*)pbcRealloc(s->vals, cap * sizeof(PbcValue));
        if (!vals) return PBC_NOMEM;
        s->vals = vals;
        s->cap = cap;
    }
    s->vals[s->n++] = *v;
    return 0;
}

static PbcRMsg* parse(PbcEnv* env, const PbcType* type, uint8_t* data, size_t len, int* nomem) {
    PbcRMsg* m = (PbcRMsg*)pbcAlloc(sizeof(PbcRMsg));
    if (!m) {
        *nomem = 1;
        return NULL;
    }
    m->magic = PBC_RMSG_MAGIC;
    m->env = env;
    m->type = type;
    m->data = data;
    m->len = len;
    m->slots = (PbcRSlot*)pbcAlloc(type->nfields * sizeof(PbcRSlot));
    int rc = PBC_NOMEM;
    if (m->slots) {
        /* Set only once the slots exist, so freeTree walks none when their allocation failed. */
        m->nslots = type->nfields;
        rc = pbcDecodeMessage(env, type, data, len, store, m);
    }
    if (rc != 1) {
        if (rc == PBC_NOMEM) *nomem = 1;
        /* The bytes stay with the caller on failure; pbcRMsgNew frees its copy itself. */
        freeTree(m, 0);
        return NULL;
    }
    return m;
}

PbcRMsg* pbcRMsgNew(PbcEnv* env, const PbcType* type, const uint8_t* data, size_t len, int* nomem) {
    *nomem = 0;
    uint8_t* copy = (uint8_t*)pbcAlloc(len);
    if (!copy) {
        *nomem = 1;
        return NULL;
    }
    if (len) memcpy(copy, data, len);
    PbcRMsg* m = parse(env, type, copy, len, nomem);
    if (!m)
        free(copy);
    else
        m->ownsData = 1;
    return m;
}

PbcRMsg* pbcRMsgView(PbcEnv* env, const PbcType* type, const uint8_t* data, size_t len, int* nomem) {
    /* Stands in for data that may be NULL when len is 0. */
    static uint8_t empty[1];
    *nomem = 0;
    return parse(env, type, len ? (uint8_t*)data : empty, len, nomem);
}

/* Children are freed with ownsData 0, because their bytes lie in a buffer they do not own. */
static void freeTree(PbcRMsg* m, int ownsData) {
    for (size_t i = 0; i < m->nslots; ++i) {
        for (size_t k = 0; k < m->slots[i].nchildren; ++k)
            if (m->slots[i].children[k]) freeTree(m->slots[i].children[k], 0);
        free(m->slots[i].children);
        free(m->slots[i].vals);
    }
    free(m->slots);
    if (ownsData) free(m->data);
    m->magic = 0;
    free(m);
}

void pbcRMsgDelete(PbcRMsg* m) {
    if (m) freeTree(m, m->ownsData);
}

size_t pbcRMsgSize(const PbcRMsg* m, const PbcField* f) {
    return f->index < m->nslots ? m->slots[f->index].n : 0;
}

const PbcValue* pbcRMsgValue(const PbcRMsg* m, const PbcField* f, size_t index) {
    if (f->index >= m->nslots) return NULL;
    const PbcRSlot* s = &m->slots[f->index];
    /* The index is ignored for a single field. */
    if (f->label != LABEL_REPEATED) index = 0;
    return index < s->n ? &s->vals[index] : NULL;
}

PbcRMsg* pbcRMsgChild(PbcRMsg* m, const PbcField* f, size_t index, int* nomem) {
    *nomem = 0;
    if (f->type != PT_MESSAGE || !f->sub || f->index >= m->nslots) return NULL;
    PbcRSlot* s = &m->slots[f->index];
    if (f->label != LABEL_REPEATED) index = 0;
    size_t at = index < s->n ? index : s->n; /* an absent one shares the slot past the end */
    if (at >= s->nchildren) {
        PbcRMsg** children = (PbcRMsg**)pbcRealloc(s->children, (at + 1) * sizeof(PbcRMsg*));
        if (!children) {
            *nomem = 1;
            return NULL;
        }
        s->children = children;
        /* Null marks a child not decoded yet: asking for index 2 first makes three entries and
           leaves 0 and 1 null. */
        memset(s->children + s->nchildren, 0, (at + 1 - s->nchildren) * sizeof(PbcRMsg*));
        s->nchildren = at + 1;
    }
    if (!s->children[at]) {
        static uint8_t empty[1];
        /* An absent submessage is parsed from no bytes, so its fields read as defaults. A child
           that fails to decode stays null and is tried again at the next call. */
        if (at < s->n)
            s->children[at] = parse(m->env, f->sub, (uint8_t*)s->vals[at].data, s->vals[at].len, nomem);
        else
            s->children[at] = parse(m->env, f->sub, empty, 0, nomem);
    }
    return s->children[at];
}
