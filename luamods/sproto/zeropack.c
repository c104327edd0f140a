/* Zero-packing: 8-byte words become a tag byte (bit i: byte i is non-zero) and their
   non-zero bytes; dense words go raw into "ff N-1" runs of up to 256 words. */
#include <string.h>

#include "sproto.h"

size_t sp_pack_bound(size_t n) {
    /* A word costs at most 8 bytes plus its share of a run header, at worst 10 bytes
       when runs of one word alternate with zero words. */
    return (n + 7) / 8 * 10 + 2;
}

size_t sp_pack(const uint8_t* src, size_t n, uint8_t* out) {
    uint8_t* o = out;
    uint8_t* run = NULL; /* the count byte of the open ff run */
    int run_words = 0;
    for (size_t at = 0; at < n; at += 8) {
        uint8_t word[8];
        size_t take = n - at < 8 ? n - at : 8;
        memcpy(word, src + at, take);
        memset(word + take, 0, 8 - take);
        int nonzero = 0;
        for (int i = 0; i < 8; ++i) nonzero += word[i] != 0;
        if (nonzero == 8 || (nonzero >= 6 && run)) {
            if (!run) {
                *o++ = 0xff;
                run = o++;
                run_words = 0;
            }
            memcpy(o, word, 8);
            o += 8;
            *run = (uint8_t)run_words++;
            if (run_words == 256) run = NULL;
            continue;
        }
        run = NULL;
        uint8_t* tag = o++;
        *tag = 0;
        for (int i = 0; i < 8; ++i) {
            if (word[i]) {
                *tag |= (uint8_t)(1u << i);
                *o++ = word[i];
            }
        }
    }
    return (size_t)(o - out);
}

long long sp_unpack(const uint8_t* src, size_t n, uint8_t* out, size_t cap) {
    size_t at = 0, size = 0;
    while (at < n) {
        uint8_t tag = src[at++];
        if (tag == 0xff) {
            if (at >= n) return -1;
            size_t bytes = ((size_t)src[at++] + 1) * 8;
            if (n - at < bytes) return -1;
            if (out && size + bytes <= cap) memcpy(out + size, src + at, bytes);
            at += bytes;
            size += bytes;
            continue;
        }
        uint8_t word[8];
        for (int i = 0; i < 8; ++i) {
            if (tag & (1u << i)) {
                if (at >= n) return -1;
                word[i] = src[at++];
            } else {
                word[i] = 0;
            }
        }
        if (out && size + 8 <= cap) memcpy(out + size, word, 8);
        size += 8;
    }
    return (long long)size;
}
