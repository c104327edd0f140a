/* Field values between their wire form and their natural form; shared by every reader
   and writer. No Lua here. */
#ifndef PBC_VALUE_H
#define PBC_VALUE_H

#include "pbc_schema.h"
#include "wire.h"

#ifdef __cplusplus
extern "C" {
#endif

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

int pbcIsUnsigned(int type);
int pbcIsReal(int type);
/* Writes the value alone (no tag) in the wire form of the field's type. */
int pbcEncodeNumber(WireBuffer* b, int type, const PbcOut* v);
/* Whether an optional field holding this value is left out. */
int pbcIsDefaultNumber(const PbcField* f, const PbcOut* v);
int pbcPutTag(WireBuffer* b, int32_t number, int wiretype);

/* A double to a 64-bit integer without undefined behaviour: truncated toward zero,
   saturated at the ends of the range, NaN gives 0. */
int64_t pbcDoubleToInt64(double d);
uint64_t pbcDoubleToUint64(double d);

/* A field value as a Lua number would carry it. */
double pbcValueToDouble(int type, const PbcValue* v);

#ifdef __cplusplus
}
#endif
#endif
