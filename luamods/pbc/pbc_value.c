#include "pbc_value.h"

#include <math.h>
#include <string.h>

int64_t pbcDoubleToInt64(double d) {
    if (isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return (int64_t)d;
}

uint64_t pbcDoubleToUint64(double d) {
    if (isnan(d) || d <= -1.0) return d <= -1.0 ? (uint64_t)pbcDoubleToInt64(d) : 0;
    if (d >= 18446744073709551616.0) return UINT64_MAX;
    return (uint64_t)d;
}

int pbcIsUnsigned(int type) {
    return type == PT_UINT32 || type == PT_UINT64 || type == PT_FIXED32 || type == PT_FIXED64;
}

int pbcIsReal(int type) {
    return type == PT_DOUBLE || type == PT_FLOAT;
}

/* The natural value from the raw wire value. */
static void naturalize(int type, uint64_t raw, PbcValue* v) {
    switch (type) {
        case PT_INT32:
        case PT_ENUM:
        case PT_SFIXED32:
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
    if (rec->wiretype != WT_BYTES || f->label != LABEL_REPEATED || !pbcIsPackable(f->type))
        return PBC_MISMATCH;
    WireReader r = {rec->data, rec->data + rec->len};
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

/* The integer a value stands for in a field of integer type. */
static uint64_t integerOf(int type, const PbcOut* v) {
    if (!v->isReal) return (uint64_t)v->i;
    return pbcIsUnsigned(type) ? pbcDoubleToUint64(v->d) : (uint64_t)pbcDoubleToInt64(v->d);
}

static double realOf(const PbcOut* v) {
    return v->isReal ? v->d : (double)v->i;
}

int pbcEncodeNumber(WireBuffer* b, int type, const PbcOut* v) {
    uint64_t u = integerOf(type, v);
    switch (type) {
        case PT_DOUBLE: {
            double d = realOf(v);
            uint64_t bits;
            memcpy(&bits, &d, 8);
            return wirePutFixed64(b, bits);
        }
        case PT_FLOAT: {
            float f = (float)realOf(v);
            uint32_t bits;
            memcpy(&bits, &f, 4);
            return wirePutFixed32(b, bits);
        }
        /* Negative int32 and enum values take the ten bytes every peer expects. */
        case PT_INT32:
        case PT_ENUM:
            return wirePutVarint(b, (uint64_t)(int64_t)(int32_t)(uint32_t)u);
        case PT_UINT32:
            return wirePutVarint(b, (uint32_t)u);
        case PT_SINT32:
            return wirePutVarint(b, wireZigzag32((int32_t)(uint32_t)u));
        case PT_SINT64:
            return wirePutVarint(b, wireZigzag64((int64_t)u));
        case PT_BOOL:
            return wirePutVarint(b, u != 0);
        case PT_FIXED32:
        case PT_SFIXED32:
            return wirePutFixed32(b, (uint32_t)u);
        case PT_FIXED64:
        case PT_SFIXED64:
            return wirePutFixed64(b, u);
        default:
            return wirePutVarint(b, u); /* int64, uint64 */
    }
}

int pbcIsDefaultNumber(const PbcField* f, const PbcOut* v) {
    if (f->label != LABEL_OPTIONAL) return 0;
    if (pbcIsReal(f->type)) {
        double d = realOf(v);
        if (f->type == PT_FLOAT) d = (float)d;
        return d == f->defReal;
    }
    uint64_t u = integerOf(f->type, v);
    switch (f->type) {
        case PT_INT32:
        case PT_ENUM:
        case PT_SINT32:
        case PT_SFIXED32:
            return (int32_t)(uint32_t)u == (int32_t)(uint32_t)f->defInt;
        case PT_UINT32:
        case PT_FIXED32:
            return (uint32_t)u == (uint32_t)f->defInt;
        case PT_BOOL:
            return (u != 0) == (f->defInt != 0);
        default:
            return u == f->defInt;
    }
}

int pbcPutTag(WireBuffer* b, int32_t number, int wiretype) {
    return wirePutVarint(b, ((uint64_t)(uint32_t)number << 3) | (uint64_t)wiretype);
}

double pbcValueToDouble(int type, const PbcValue* v) {
    if (pbcIsReal(type)) return v->d;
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
        if (rc == PBC_NOMEM) return PBC_NOMEM;
        if (rc != PBC_OK) {
            st = -1;
            break;
        }
    }
    if (st == -1) pbcSetError(env, "decode context error");
    return st == 0;
}
