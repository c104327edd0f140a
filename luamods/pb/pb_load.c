/* Reads a FileDescriptorSet into the type database. Only the parts that matter for
 * encoding and decoding are kept; everything else is skipped by wire type. */
#include <stdlib.h>
#include <string.h>

#include "pb_internal.h"

// Parses descriptor bytes from pb_loaddata down through loadfile to loadmessage, loadenum and
// loadfield, which add types and fields to the state's database. Each level walks its part of the
// input with nextrecord and passes nested messages on as slices. Files, messages and enums are
// walked twice, since the name or package needed first may come after the contents. Malformed
// input returns 0 up the chain, with the place kept in the shared Loader, while running out of
// memory raises a Lua error. Types added before a failure stay in the database.
typedef struct Loader {
    lua_State* L;
    PbState* S;
    const uint8_t* start;
    const uint8_t* fail; /* where parsing stopped on an error */
    // Set by loadfile for each file and copied into its types. It also decides whether repeated
    // fields are packed by default.
    int proto3;
} Loader;

// A half-open range of the input that owns no memory. A NULL p means the value was absent, while p
// == e means it was present but empty.
typedef struct Slice {
    const uint8_t *p, *e;
} Slice;

/* One record of a message: 0 at the end, -1 on an error, 1 with tag and value. */
typedef struct Record {
    int number, wt;
    // nextrecord fills this for varints only. Fixed values and groups are skipped without storing
    // anything, so callers test wt before they read v or bytes.
    uint64_t v;  /* varint or fixed value */
    Slice bytes; /* length-delimited value */
} Record;

// Reads one record and moves s past it. At the top level an unreadable tag counts as the end of
// the input, in nested messages as an error. A tag of 0x0A splits into number 1 and wire type 2.
static int nextrecord(Loader* ld, Slice* s, Record* r, int toplevel) {
    if (s->p >= s->e) return 0;
    uint64_t tag;
    size_t n = wireVarint(s->p, s->e, &tag);
    if (!n) {
        if (toplevel) return 0;
        ld->fail = s->p;
        return -1;
    }
    s->p += n;
    r->number = (int)(tag >> 3);
    r->wt = (int)(tag & 7);
    // Errors in the value are reported at its first byte, just after the tag.
    const uint8_t* at = s->p;
    switch (r->wt) {
        case WT_VARINT:
            n = wireVarint(s->p, s->e, &r->v);
            if (!n) break;
            s->p += n;
            return 1;
        case WT_BYTES: {
            uint64_t len;
            n = wireVarint(s->p, s->e, &len);
            // The length is compared with the bytes left behind its own prefix before any pointer
            // is formed, so a huge value cannot run past the end or wrap around.
            if (!n || len > (uint64_t)(s->e - s->p - n)) break;
            r->bytes.p = s->p + n;
            r->bytes.e = r->bytes.p + len;
            s->p = r->bytes.e;
            return 1;
        }
        default: {
            // The field number is passed along for groups, whose end tag has to carry the same
            // number, and the level limits how deep they may nest.
            const uint8_t* p = wireSkipValue(s->p, s->e, r->wt, r->number, PB_MAX_LEVEL);
            if (!p) break;
            s->p = p;
            return 1;
        }
    }
    ld->fail = at;
    return -1;
}

static int isbytes(Loader* ld, const Record* r) {
    (void)ld;
    return r->wt == WT_BYTES;
}

/* A zero-terminated copy; NULL when memory runs out. */
static char* dupslice(Slice s) {
    size_t n = (size_t)(s.e - s.p);
    // The extra byte holds the terminator, so an empty slice becomes "" rather than a zero-sized
    // allocation. A name may itself contain zero bytes, hence the separate namelen.
    char* p = (char*)malloc(n + 1);
    if (!p) return NULL;
    memcpy(p, s.p, n);
    p[n] = 0;
    return p;
}

/* A field with its name (and default) copied; raises "not enough memory" with nothing kept. */
static PbField* newfield(lua_State* L, Slice name, Slice defval) {
    PbField* f = (PbField*)calloc(1, sizeof(PbField));
    if (f) f->name = dupslice(name);
    // A default that is absent stays NULL, and one that is present but empty becomes "".
    if (f && f->name && defval.p) f->default_value = dupslice(defval);
    if (!f || !f->name || (defval.p && !f->default_value)) {
        // calloc left the pointers that were not filled at NULL, so a half-built field can be
        // released here before pb_nomem raises.
        if (f) pb_freefield(f);
        pb_nomem(L);
    }
    f->namelen = (size_t)(name.e - name.p);
    return f;
}

/* Pushes prefix .. "." .. name. */
static void pushfullname(lua_State* L, const char* prefix, size_t plen, Slice name) {
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    luaL_addlstring(&b, prefix, plen);
    /* NOLINTNEXTLINE(bugprone-branch-clone): LUAL_BUFFERSIZE's arms differ by platform */
    luaL_addchar(&b, '.');
    luaL_addlstring(&b, (const char*)name.p, (size_t)(name.e - name.p));
    luaL_pushresult(&b);
}

// Registers one enum, whose values are stored as fields with the value as number. prefix is the
// full name of the enclosing scope, or empty.
static int loadenum(Loader* ld, Slice s, const char* prefix, size_t plen) {
    Record r;
    int rc;
    Slice name = {NULL, NULL};
    Slice scan = s;
    while ((rc = nextrecord(ld, &scan, &r, 0)) > 0)
        if (r.number == 1 && isbytes(ld, &r)) name = r.bytes;
    if (rc < 0) return 0;
    if (!name.p) {
        ld->fail = s.p;
        return 0;
    }
    pushfullname(ld->L, prefix, plen, name);
    size_t len;
    const char* full = lua_tolstring(ld->L, -1, &len);
    // full points into the Lua string on the stack, so that string is popped only after the type
    // has been looked up.
    PbType* t = pb_gettype(ld->L, ld->S, full, len);
    lua_pop(ld->L, 1);
    t->kind = PB_ENUM;
    t->dead = 0;
    t->loaded = 1;
    t->proto3 = ld->proto3;
    while ((rc = nextrecord(ld, &s, &r, 0)) > 0) {
        if (r.number != 2 || !isbytes(ld, &r)) continue;
        Slice vs = r.bytes, vname = {NULL, NULL};
        // A value without a number is taken as 0, the protobuf default.
        uint64_t number = 0;
        Record vr;
        int vrc;
        while ((vrc = nextrecord(ld, &vs, &vr, 0)) > 0) {
            if (vr.number == 1 && isbytes(ld, &vr))
                vname = vr.bytes;
            else if (vr.number == 2 && vr.wt == WT_VARINT)
                number = vr.v;
        }
        if (vrc < 0) return 0;
        if (!vname.p) {
            ld->fail = r.bytes.p;
            return 0;
        }
        PbField* f = newfield(ld->L, vname, (Slice){NULL, NULL});
        f->number = (int32_t)(uint32_t)number; /* negative values: the low 32 bits */
        pb_addfield(ld->L, ld->S, t, f);
    }
    return rc == 0;
}

// Reads one field and adds it to owner, or for an extension to the type named by extendee. All
// records are collected before anything is created, because they may come in any order.
static int loadfield(Loader* ld, Slice s, PbType* owner, int extension, int oneofbase) {
    Record r;
    int rc;
    Slice name = {0, 0}, extendee = {0, 0}, type_name = {0, 0}, defval = {0, 0};
    int64_t number = 0;
    // These are the values for records that are absent. packed starts at -1 to tell "not given"
    // from an explicit false.
    int label = 1, type = 0, packed = -1, oneof = 0, has_type = 0;
    const uint8_t* begin = s.p;
    while ((rc = nextrecord(ld, &s, &r, 0)) > 0) {
        switch (r.number) {
            case 1:
                if (isbytes(ld, &r)) name = r.bytes;
                break;
            case 2:
                if (isbytes(ld, &r)) extendee = r.bytes;
                break;
            case 3:
                if (r.wt == WT_VARINT) number = (int32_t)(uint32_t)r.v;
                break;
            case 4:
                if (r.wt == WT_VARINT) label = (int)r.v;
                break;
            case 5:
                if (r.wt == WT_VARINT) type = (int)r.v, has_type = 1;
                break;
            case 6:
                if (isbytes(ld, &r)) type_name = r.bytes;
                break;
            case 7:
                if (isbytes(ld, &r)) defval = r.bytes;
                break;
            case 8:
                if (isbytes(ld, &r)) {
                    Slice os = r.bytes;
                    Record orr;
                    int orc;
                    while ((orc = nextrecord(ld, &os, &orr, 0)) > 0)
                        if (orr.number == 2 && orr.wt == WT_VARINT) packed = orr.v != 0;
                    if (orc < 0) return 0;
                }
                break;
            case 9:
                // Stored plus one so that 0 means no oneof. The limit keeps the addition within an
                // int.
                if (r.wt == WT_VARINT && r.v < 0x7FFFFFF) oneof = (int)r.v + 1;
                break;
            default:
                break;
        }
    }
    if (rc < 0) return 0;
    // An id outside the known range becomes 0. If the field names a type, the kind of that type
    // settles it further down; otherwise it stays 0, for which pb_wiretype returns -1.
    if (type < 0 || type > 18) type = 0;
    // An absent type is descriptor.proto's default, TYPE_DOUBLE, as every protobuf reader takes
    // it: writers that skip default values (protobuf.c among them) leave it out. With a type
    // name the kind comes from the named type instead.
    if (!has_type && !type_name.p) type = T_DOUBLE;
    if (!name.p || ((type == T_MESSAGE || type == T_ENUM || type == T_GROUP) && !type_name.p) ||
        (extension && !extendee.p)) {
        ld->fail = begin;
        return 0;
    }
    lua_State* L = ld->L;
    // The extended type need not be loaded yet. pb_gettype creates a placeholder that can take the
    // field, and the owner argument is ignored.
    if (extension) owner = pb_gettype(L, ld->S, (const char*)extendee.p, (size_t)(extendee.e - extendee.p));
    /* every Lua call before the field is allocated: an error in one cannot lose it */
    PbType* ftype = type_name.p
                        ? pb_gettype(L, ld->S, (const char*)type_name.p, (size_t)(type_name.e - type_name.p))
                        : NULL;
    PbField* f = newfield(L, name, defval);
    f->number = number;
    f->type = type;
    f->repeated = label == 3;
    // oneofbase shifts the index past oneofs the type already had. With two of them, index 0 of
    // this descriptor is stored as 1 + 2 = 3 and names t->oneofs[2].
    f->oneof = extension || !oneof ? 0 : oneof + oneofbase;
    if (ftype) {
        f->ftype = ftype;
        // A placeholder gets its kind from the way the field uses it. A type that is already
        // loaded keeps its own kind.
        if (!f->ftype->loaded) f->ftype->kind = type == T_ENUM ? PB_ENUM : PB_MESSAGE;
        if (type == 0) f->type = f->ftype->kind == PB_ENUM ? T_ENUM : T_MESSAGE;
    }
    // Without an explicit option, repeated fields are packed in proto3 and unpacked otherwise. The
    // test below then clears the flag for length-delimited types, groups and single fields, which
    // have no packed form.
    if (packed < 0) packed = ld->proto3 && f->repeated;
    if (f->type == T_STRING || f->type == T_GROUP || f->type == T_MESSAGE || f->type == T_BYTES ||
        !f->repeated)
        packed = 0;
    f->packed = packed;
    pb_addfield(L, ld->S, owner, f);
    return 1;
}

// Registers a message and then its nested types, fields and oneofs. A live type that is loaded
// again keeps the fields it has; only a cleared one is emptied first.
static int loadmessage(Loader* ld, Slice s, const char* prefix, size_t plen) {
    lua_State* L = ld->L;
    Record r;
    int rc;
    Slice name = {0, 0}, scan = s;
    int map_entry = 0;
    while ((rc = nextrecord(ld, &scan, &r, 0)) > 0) {
        if (r.number == 1 && isbytes(ld, &r))
            name = r.bytes;
        else if (r.number == 7 && isbytes(ld, &r)) {
            Slice os = r.bytes;
            Record orr;
            int orc;
            while ((orc = nextrecord(ld, &os, &orr, 0)) > 0)
                if (orr.number == 7 && orr.wt == WT_VARINT) map_entry = orr.v != 0;
            if (orc < 0) return 0;
        }
    }
    if (rc < 0) return 0;
    if (!name.p) {
        ld->fail = s.p;
        return 0;
    }
    pushfullname(L, prefix, plen, name);
    // The full name stays on the stack until the end, because full serves as the prefix for nested
    // messages and enums.
    int nameidx = lua_gettop(L);
    size_t len;
    const char* full = lua_tolstring(L, nameidx, &len);
    PbType* t = pb_gettype(L, ld->S, full, len);
    if (t->dead) {
        /* a cleared type comes back empty */
        while (t->nfields) pb_removefield(t, t->fields[t->nfields - 1]);
        t->dead = 0;
    }
    t->kind = map_entry ? PB_MAP : PB_MESSAGE;
    t->loaded = 1;
    t->proto3 = ld->proto3;
    // Taken before the loop adds names, so that the fields of this descriptor are matched with its
    // own oneofs even if those records come later.
    int oneofs_before = t->noneofs;
    int ok = 1;
    while (ok && (rc = nextrecord(ld, &s, &r, 0)) > 0) {
        if (!isbytes(ld, &r)) continue;
        switch (r.number) {
            case 2:
                ok = loadfield(ld, r.bytes, t, 0, oneofs_before);
                break;
            case 3:
                ok = loadmessage(ld, r.bytes, full, len);
                break;
            case 4:
                ok = loadenum(ld, r.bytes, full, len);
                break;
            case 6:
                // An extension declared inside a message belongs to the type it extends, not to t.
                ok = loadfield(ld, r.bytes, t, 1, 0);
                break;
            case 8: {
                Slice os = r.bytes, oname = {0, 0};
                Record orr;
                int orc;
                while ((orc = nextrecord(ld, &os, &orr, 0)) > 0)
                    if (orr.number == 1 && isbytes(ld, &orr)) oname = orr.bytes;
                if (orc < 0) {
                    ok = 0;
                    break;
                }
                char** p = (char**)realloc(t->oneofs, sizeof(char*) * (size_t)(t->noneofs + 1));
                if (!p) pb_nomem(L);
                // Stored at once, since realloc may have freed the old array. The count grows only
                // after the name is copied, so an error in between leaves the list valid.
                t->oneofs = p;
                // A oneof without a name still takes a slot with "", because fields refer to
                // oneofs by position.
                char* copy = dupslice(oname.p ? oname : (Slice){r.bytes.p, r.bytes.p});
                if (!copy) pb_nomem(L);
                t->oneofs[t->noneofs++] = copy;
                break;
            }
            default:
                break;
        }
    }
    lua_settop(L, nameidx - 1);
    return ok && rc == 0;
}

static int loadfile(Loader* ld, Slice s) {
    lua_State* L = ld->L;
    Record r;
    int rc;
    Slice pkg = {0, 0}, scan = s;
    // Cleared for each file, so a file without a syntax record does not inherit the setting of the
    // one before.
    ld->proto3 = 0;
    while ((rc = nextrecord(ld, &scan, &r, 0)) > 0) {
        if (r.number == 2 && isbytes(ld, &r))
            pkg = r.bytes;
        else if (r.number == 12 && isbytes(ld, &r))
            ld->proto3 = r.bytes.e - r.bytes.p == 6 && memcmp(r.bytes.p, "proto3", 6) == 0;
    }
    if (rc < 0) return 0;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // A package "pkg" gives the prefix ".pkg" and so names like ".pkg.Msg". Without a package the
    // prefix is empty and the name becomes ".Msg".
    if (pkg.p && pkg.e > pkg.p) {
        /* NOLINTNEXTLINE(bugprone-branch-clone): LUAL_BUFFERSIZE's arms differ by platform */
        luaL_addchar(&b, '.');
        luaL_addlstring(&b, (const char*)pkg.p, (size_t)(pkg.e - pkg.p));
    }
    luaL_pushresult(&b);
    int top = lua_gettop(L);
    size_t plen;
    const char* prefix = lua_tolstring(L, top, &plen);
    int ok = 1;
    while (ok && (rc = nextrecord(ld, &s, &r, 0)) > 0) {
        if (!isbytes(ld, &r)) continue;
        switch (r.number) {
            case 4:
                ok = loadmessage(ld, r.bytes, prefix, plen);
                break;
            case 5:
                ok = loadenum(ld, r.bytes, prefix, plen);
                break;
            case 7:
                ok = loadfield(ld, r.bytes, NULL, 1, 0);
                break;
            default:
                break;
        }
    }
    lua_settop(L, top - 1);
    return ok && rc == 0;
}

// Walks the set of files and stops at the first one that fails. The defaults are dropped and the
// indexes built in either case, because a failed load may already have changed some types.
int pb_loaddata(lua_State* L, PbState* S, const char* data, size_t len, size_t* pos) {
    Loader ld = {L, S, (const uint8_t*)data, NULL, 0};
    Slice s = {(const uint8_t*)data, (const uint8_t*)data + len};
    Record r;
    int rc, ok = 1;
    while (ok && (rc = nextrecord(&ld, &s, &r, 1)) > 0)
        if (r.number == 1 && r.wt == WT_BYTES) ok = loadfile(&ld, r.bytes);
    if (ok && rc < 0) ok = 0;
    /* cached defaults may describe the old fields */
    pb_pushstate_env(L);
    lua_newtable(L);
    lua_setfield(L, -2, "defaults");
    lua_pop(L, 1);
    /* so that the lookups of the codec need no memory */
    for (PbType* t = S->types; t; t = t->next) pb_indextype(L, t);
    // The offset comes from the recorded failure, or from the current position if none was
    // recorded. After success it is one past the last byte read, so 120 bytes read to the end give
    // 121.
    if (!ok) {
        *pos = (size_t)((ld.fail ? ld.fail : s.p) - ld.start) + 1;
        return 0;
    }
    *pos = (size_t)(s.p - ld.start) + 1;
    return 1;
}
