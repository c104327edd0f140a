/* 64-bit integers on a Lua whose numbers are doubles: "#"-prefixed strings keep every bit. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "pb_internal.h"

/* An integer string: any mix of leading '#', '+', '-', then decimal digits or 0x hex.
 * Values wrap modulo 2^64 like the wire does; returns 0 when it is not such a string. */
int pb_parseint(const char* s, size_t len, uint64_t* out) {
    const char* e = s + len;
    int neg = 0, hashed = 0;
    while (s < e && (*s == '#' || *s == '+' || *s == '-')) {
        if (*s == '-') neg = !neg;
        if (*s == '#') hashed = 1;
        ++s;
    }
    (void)hashed;
    uint64_t v = 0;
    if (e - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
        if (s == e) return 0;
        for (; s < e; ++s) {
            int c = (unsigned char)*s, d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return 0;
            v = v * 16 + (uint64_t)d;
        }
    } else {
        if (s == e) return 0;
        for (; s < e; ++s) {
            if (*s < '0' || *s > '9') return 0;
            v = v * 10 + (uint64_t)(*s - '0');
        }
    }
    *out = neg ? (uint64_t)0 - v : v;
    return 1;
}

static int number_to_bits(lua_State* L, double d, uint64_t* out) {
    /* the conversion truncates toward zero */
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        *out = (uint64_t)(int64_t)d;
        return 1;
    }
    /* unsigned values are representable on the wire; 2^64 is what the largest ones become
     * as a double, so it stands for the largest */
    if (d >= 9223372036854775808.0 && d <= 18446744073709551616.0) {
        *out = d < 18446744073709551616.0 ? (uint64_t)d : UINT64_MAX;
        return 1;
    }
    return luaL_error(L, "number has no integer representation");
}

int pb_toint64(lua_State* L, int idx, uint64_t* out) {
    int t = lua_type(L, idx);
    if (t == LUA_TNUMBER) return number_to_bits(L, lua_tonumber(L, idx), out);
    if (t == LUA_TSTRING) {
        size_t len;
        const char* s = lua_tolstring(L, idx, &len);
        /* integer strings are read exactly, not through a double */
        if (pb_parseint(s, len, out)) return 1;
        if (lua_isnumber(L, idx)) return number_to_bits(L, lua_tonumber(L, idx), out);
    }
    return 0;
}

int pb_tonumber(lua_State* L, int idx, double* out) {
    int t = lua_type(L, idx);
    if (t == LUA_TNUMBER || (t == LUA_TSTRING && lua_isnumber(L, idx))) {
        *out = lua_tonumber(L, idx);
        return 1;
    }
    if (t == LUA_TSTRING) {
        size_t len;
        const char* s = lua_tolstring(L, idx, &len);
        uint64_t v;
        if (s[0] == '#' && pb_parseint(s, len, &v)) {
            *out = (double)(int64_t)v;
            return 1;
        }
    }
    return 0;
}

void pb_pushint64(lua_State* L, PbState* S, int64_t v, int is_unsigned) {
    uint64_t u = (uint64_t)v;
    if (S->int64_mode == 0) {
        /* unsigned values above 2^63 stay positive */
        lua_pushnumber(L, is_unsigned ? (lua_Number)u : (lua_Number)v);
        return;
    }
    int small = is_unsigned ? u <= 0xFFFFFFFFu : (v >= -2147483648LL && v <= 4294967295LL);
    if (small) {
        lua_pushnumber(L, is_unsigned ? (lua_Number)u : (lua_Number)v);
        return;
    }
    char s[32];
    int neg = !is_unsigned && v < 0;
    uint64_t mag = neg ? (uint64_t)0 - u : u;
    if (S->int64_mode == 1)
        snprintf(s, sizeof s, "#%s%llu", neg ? "-" : "", (unsigned long long)mag);
    else
        snprintf(s, sizeof s, "#%s0x%llX", neg ? "-" : "", (unsigned long long)mag);
    lua_pushstring(L, s);
}
