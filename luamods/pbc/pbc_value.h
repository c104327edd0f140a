/* Field values between their wire form and their natural form; shared by every reader
   and writer. No Lua here. */
#ifndef PBC_VALUE_H
#define PBC_VALUE_H

#include <math.h>
#include <string.h>

#include "pbc_schema.h"
#include "wire.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The wire type a field of this type is written with. */
static inline int pbcNaturalWireType(int type) {
    switch (type) {
        case PT_DOUBLE:
        case PT_FIXED64:
        case PT_SFIXED64:
            return WT_64BIT;
        case PT_FLOAT:
        case PT_FIXED32:
        case PT_SFIXED32:
            return WT_32BIT;
        case PT_STRING:
        case PT_BYTES:
        case PT_MESSAGE:
            return WT_BYTES;
        case PT_GROUP:
            return WT_GSTART;
        default:
            return WT_VARINT;
    }
}

/* One decoded value: integers (bools, enums included) as their natural 64 bits, signed
   types sign-extended; reals in d; length-delimited values in data/len. */
typedef struct PbcValue {
    uint64_t u;
    double d;
    const uint8_t* data;
    size_t len;
} PbcValue;

typedef int (*PbcEmit)(void* ud, const PbcField* f, const PbcValue* v);

/* Decodes one record of a known field, calling emit once per value (a packed record gives
   several). Repeated scalars accept the packed and the unpacked form alike. Returns PBC_OK,
   PBC_MALFORMED, PBC_MISMATCH, or what emit returned when that was not 0. */
int pbcDecodeRecord(const PbcField* f, const WireRecord* rec, PbcEmit emit, void* ud);
/* Every known field of one message of `type`, in wire order, through `emit`; unknown fields are
   skipped. 1 on success; 0 with the environment's last error set; PBC_NOMEM when emit
   returned it. */
int pbcDecodeMessage(PbcEnv* env, const PbcType* type, const uint8_t* data, size_t len, PbcEmit emit,
                     void* ud);

/* A value to write: an integer or a real, converted to the field's type. */
typedef struct PbcOut {
    int isReal;
    int64_t i;
    double d;
} PbcOut;

static inline int pbcIsUnsigned(int type) {
    return type == PT_UINT32 || type == PT_UINT64 || type == PT_FIXED32 || type == PT_FIXED64;
}
static inline int pbcIsReal(int type) {
    return type == PT_DOUBLE || type == PT_FLOAT;
}
/* A double to a 64-bit integer without undefined behaviour: truncated toward zero,
   saturated at the ends of the range, NaN gives 0. */
static inline int64_t pbcDoubleToInt64(double d) {
    if (isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return (int64_t)d;
}
uint64_t pbcDoubleToUint64(double d);

/* The integer a value stands for in a field of integer type. */
static inline uint64_t pbcIntegerOf(int type, const PbcOut* v) {
    if (!v->isReal) return (uint64_t)v->i;
    return pbcIsUnsigned(type) ? pbcDoubleToUint64(v->d) : (uint64_t)pbcDoubleToInt64(v->d);
}

static inline double pbcRealOf(const PbcOut* v) {
    return v->isReal ? v->d : (double)v->i;
}

/* Writes the value alone (no tag) in the wire form of the field's type at p, which has room
   for WIRE_MAX_VARINT bytes; returns the end. */
static inline uint8_t* pbcEncodeNumberAt(uint8_t* p, int type, const PbcOut* v) {
    uint64_t u = pbcIntegerOf(type, v);
    switch (type) {
        case PT_DOUBLE: {
            double d = pbcRealOf(v);
            uint64_t bits;
            memcpy(&bits, &d, 8);
            return wireEncodeFixed64(p, bits);
        }
        case PT_FLOAT: {
            float f = (float)pbcRealOf(v);
            uint32_t bits;
            memcpy(&bits, &f, 4);
            return wireEncodeFixed32(p, bits);
        }
        /* Negative int32 and enum values take the ten bytes every peer expects. */
        case PT_INT32:
        case PT_ENUM:
            return wireEncodeVarint(p, (uint64_t)(int64_t)(int32_t)(uint32_t)u);
        case PT_UINT32:
            return wireEncodeVarint(p, (uint32_t)u);
        case PT_SINT32:
            return wireEncodeVarint(p, wireZigzag32((int32_t)(uint32_t)u));
        case PT_SINT64:
            return wireEncodeVarint(p, wireZigzag64((int64_t)u));
        case PT_BOOL:
            return wireEncodeVarint(p, u != 0);
        case PT_FIXED32:
        case PT_SFIXED32:
            return wireEncodeFixed32(p, (uint32_t)u);
        case PT_FIXED64:
        case PT_SFIXED64:
            return wireEncodeFixed64(p, u);
        default:
            return wireEncodeVarint(p, u); /* int64, uint64 */
    }
}
/* The same appended to b. */
int pbcEncodeNumber(WireBuffer* b, int type, const PbcOut* v);
/* Whether an optional field holding this value is left out. */
static inline int pbcIsDefaultNumber(const PbcField* f, const PbcOut* v) {
    if (f->label != LABEL_OPTIONAL) return 0;
    if (pbcIsReal(f->type)) {
        double d = pbcRealOf(v);
        if (f->type == PT_FLOAT) d = (float)d;
        return d == f->defReal;
    }
    uint64_t u = pbcIntegerOf(f->type, v);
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
static inline int pbcPutTag(WireBuffer* b, int32_t number, int wiretype) {
    return wirePutVarint(b, ((uint64_t)(uint32_t)number << 3) | (uint64_t)wiretype);
}

/* A field value as a Lua number would carry it. */
double pbcValueToDouble(int type, const PbcValue* v);

#ifdef __cplusplus
}
#endif
#endif
