/*
 * Turns wire records into typed field values and numbers back into wire bytes. pbcDecodeMessage
 * walks the records, looks up each field by number and hands it to pbcDecodeRecord, which converts
 * the raw bits and passes each value to the caller's emit. A nonzero result from emit stops the
 * walk, but values emitted earlier are not taken back.
 */
#include "pbc_value.h"

#include <math.h>
#include <string.h>

uint64_t pbcDoubleToUint64(double d) {
    /* Negatives wrap as two's complement instead of clamping to 0: -1.0 gives UINT64_MAX. Values
       between -1 and 0 fall through to the cast, which truncates them to 0. */
    if (isnan(d) || d <= -1.0) return d <= -1.0 ? (uint64_t)pbcDoubleToInt64(d) : 0;
    if (d >= 18446744073709551616.0) return UINT64_MAX;
    return (uint64_t)d;
}

/* The natural value from the raw wire value. */
static void naturalize(int type, uint64_t raw, PbcValue* v) {
    switch (type) {
        case PT_INT32:
        case PT_ENUM:
        case PT_SFIXED32:
            /* Only the low 32 bits count, then the sign is extended: a fixed 0xFFFFFFFF and a
               ten-byte varint -1 both become 64-bit -1. */
            v->u = (uint64_t)(int64_t)(int32_t)(uint32_t)raw;
            break;
        case PT_UINT32:
        case PT_FIXED32:
            v->u = (uint32_t)raw;
            break;
        case PT_SINT32:
            v->u = (uint64_t)(int64_t)wireUnzigzag32((uint32_t)raw);
            break;
        case PT_SINT64:
            v->u = (uint64_t)wireUnzigzag64(raw);
            break;
        case PT_BOOL:
            v->u = raw != 0;
            break;
        case PT_DOUBLE:
            memcpy(&v->d, &raw, 8);
            break;
        case PT_FLOAT: {
            uint32_t bits = (uint32_t)raw;
            float f;
            memcpy(&f, &bits, 4);
            v->d = f;
            break;
        }
        default:
            v->u = raw;
            break;
    }
}

int pbcDecodeRecord(const PbcField* f, const WireRecord* rec, PbcEmit emit, void* ud) {
    PbcValue v;
    memset(&v, 0, sizeof v);
    int natural = pbcNaturalWireType(f->type);
    if (f->type == 0) return PBC_OK; /* its type was never registered: read past it */
    if (f->type == PT_GROUP) return PBC_MISMATCH;
    if (rec->wiretype == natural) {
        if (natural == WT_BYTES) {
            v.data = rec->data;
            v.len = rec->len;
        } else {
            naturalize(f->type, rec->v, &v);
        }
        return emit(ud, f, &v);
    }
    /* Only a packed run of a repeated scalar may differ from the natural wire type. */
    if (rec->wiretype != WT_BYTES || f->label != LABEL_REPEATED || !pbcIsPackable(f->type))
        return PBC_MISMATCH;
    WireReader r = {rec->data, rec->data + rec->len};
    /* An empty run emits nothing and succeeds. */
    while (r.p < r.end) {
        uint64_t raw;
        uint32_t raw32;
        int ok;
        if (natural == WT_VARINT)
            ok = wireReadVarint(&r, &raw);
        else if (natural == WT_64BIT)
            ok = wireReadFixed64(&r, &raw);
        else {
            ok = wireReadFixed32(&r, &raw32);
            raw = raw32;
        }
        if (!ok) return PBC_MALFORMED;
        naturalize(f->type, raw, &v);
        int rc = emit(ud, f, &v);
        if (rc) return rc;
    }
    return PBC_OK;
}

int pbcEncodeNumber(WireBuffer* b, int type, const PbcOut* v) {
    if (!wireReserve(b, WIRE_MAX_VARINT)) return 0;
    /* The end pointer is taken after the reserve, which may move the data. */
    b->len = (size_t)(pbcEncodeNumberAt(b->data + b->len, type, v) - b->data);
    return 1;
}

double pbcValueToDouble(int type, const PbcValue* v) {
    if (pbcIsReal(type)) return v->d;
    /* Without this, a uint64 of 2^63 or more would come out negative. */
    if (pbcIsUnsigned(type)) return (double)v->u;
    return (double)(int64_t)v->u;
}

int pbcDecodeMessage(PbcEnv* env, const PbcType* type, const uint8_t* data, size_t len, PbcEmit emit,
                     void* ud) {
    WireReader r = {data, data + len};
    WireRecord rec;
    int st;
    while ((st = wireNextRecord(&r, &rec)) == 1) {
        const PbcField* f = pbcFieldByNumber(type, rec.number);
        if (!f) continue;
        int rc = pbcDecodeRecord(f, &rec, emit, ud);
        if (rc == PBC_MISMATCH) {
            pbcSetError(env, "wire type mismatch for field '%s'", f->name);
            return 0;
        }
        /* PBC_NOMEM is nonzero, so callers must compare with 1 rather than test for truth. */
        if (rc == PBC_NOMEM) return PBC_NOMEM;
        if (rc != PBC_OK) {
            /* Other emit failures end up here too, sharing the malformed input's message. */
            st = -1;
            break;
        }
    }
    if (st == -1) pbcSetError(env, "decode context error");
    return st == 0;
}
