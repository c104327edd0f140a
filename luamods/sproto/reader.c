/* Walking the records of one encoded struct. */
#include "sproto.h"

int sp_reader_open(struct sp_reader* r, const void* buf, size_t size) {
    const uint8_t* p = (const uint8_t*)buf;
    if (size < 2) return -1;
    int n = sp_u16(p);
    size_t header = 2 + (size_t)n * 2;
    if (header > size) return -1;
    r->records = p + 2;
    r->record_n = n;
    r->next_record = 0;
    r->tag = -1;
    r->data = p + header;
    r->data_left = size - header;
    r->size = size;
    return 0;
}

int sp_reader_next(struct sp_reader* r, struct sp_record* rec) {
    while (r->next_record < r->record_n) {
        unsigned v = sp_u16(r->records + 2 * r->next_record++);
        /* An odd record passes (v + 1) / 2 tags: from tag -1, v = 3 moves to tag 1, so the next
           value record gets tag 2. */
        if (v & 1) {
            r->tag += (int)(v + 1) / 2;
            continue;
        }
        rec->tag = ++r->tag;
        if (v == 0) {
            if (r->data_left < 4) return -1;
            uint32_t length = sp_u32(r->data);
            /* The 4 length bytes are known to be there, so this subtraction cannot wrap, while
               length + 4 could overflow 32 bits. */
            if (length > r->data_left - 4) return -1;
            rec->is_inline = 0;
            rec->value = 0;
            rec->data = r->data + 4;
            rec->length = length;
            r->data += 4 + (size_t)length;
            r->data_left -= 4 + (size_t)length;
        } else {
            rec->is_inline = 1;
            /* Value records are even and hold 2 * (value + 1): 2 gives 0 and 8 gives 3, which
               leaves 0 free to mean the data part. */
            rec->value = v / 2 - 1;
            rec->data = 0;
            rec->length = 0;
        }
        return 1;
    }
    return 0;
}

size_t sp_reader_consumed(const struct sp_reader* r) {
    return r->size - r->data_left;
}
