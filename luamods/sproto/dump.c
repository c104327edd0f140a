/* A schema listing on stdout, for debugging. */
#include <stdio.h>

#include "sproto.h"

/* Struct fields land in the default case and show the name of their own type, so a field of an
   unlisted type would need a valid st. */
static const char* type_name(const struct sp_field* f) {
    switch (f->type) {
        case SP_INTEGER:
            return "integer";
        case SP_BOOLEAN:
            return "boolean";
        case SP_STRING:
            return f->binary ? "binary" : "string";
        case SP_DOUBLE:
            return "double";
        default:
            return f->st->name;
    }
}

void sp_dump(const struct sproto* sp) {
    printf("=== %d types ===\n", sp->type_n);
    for (int i = 0; i < sp->type_n; ++i) {
        const struct sp_type* st = &sp->types[i];
        printf("%s\n", st->name);
        for (int j = 0; j < st->n; ++j) {
            const struct sp_field* f = &st->f[j];
            /* An array of a struct Item with tag 3 and main index 0 prints as "name (3) *Item
               key[0]"; a map prints the tags of both its key and value. */
            printf("\t%s (%d) %s%s", f->name, f->tag, f->array ? "*" : "", type_name(f));
            if (f->decimals > 0) printf("(%.0f)", f->scale);
            if (f->map)
                printf(" key[%d] value[%d]", f->st->f[0].tag, f->st->f[1].tag);
            else if (f->key >= 0)
                printf(" key[%d]", f->key);
            printf("\n");
        }
    }
    printf("=== %d protocol ===\n", sp->protocol_n);
    for (int i = 0; i < sp->protocol_n; ++i) {
        const struct sp_protocol* p = &sp->protocols[i];
        /* Without a response type, "response nil" marks a confirmed protocol, and nothing is
           printed when no answer is expected. */
        printf("\t%s (%d) request:%s", p->name, p->tag, p->request ? p->request->name : "(null)");
        if (p->response)
            printf(" response:%s", p->response->name);
        else if (p->confirm)
            printf(" response nil");
        printf("\n");
    }
    fflush(stdout);
}
