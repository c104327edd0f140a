/* The functions of the pb table. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pb_internal.h"

/* Implements the functions that Lua code calls on the pb table, from loading descriptors and
   converting messages to inspecting types and setting options. They work on the current PbState,
   which pb_state finds or creates, so a switch made by Lstate changes what later calls see. Types
   are looked up by name in the database that Lload fills, so a descriptor has to be loaded before
   its types can be used. The state's env table sits beside the C structures with the types, cached
   defaults and hooks. luaopen_pb ties it together by building the table and registering the
   sub-modules. */
void pb_newstate_current(lua_State* L);

/* Turns the type name at idx into a live type or raises an argument error, so callers can use the
   result without a NULL test. A type cleared by Lclear counts as missing, because pb_findtype
   returns live types only. */
static PbType* checktype(lua_State* L, int idx) {
    size_t len;
    const char* name = luaL_checklstring(L, idx, &len);
    PbType* t = pb_findtype(L, name, len);
    if (!t) luaL_argerror(L, idx, lua_pushfstring(L, "type '%s' does not exists", name));
    return t;
}

/* Returns the success flag and the 1-based offset where reading stopped. Malformed data is
   reported through these two results, while running out of memory raises an error. */
static int Lload(lua_State* L) {
    size_t len, pos = 0;
    const char* data = pb_checkbytes(L, 1, &len);
    int ok = pb_loaddata(L, pb_state(L), data, len, &pos);
    lua_pushboolean(L, ok);
    lua_pushinteger(L, (lua_Integer)pos);
    return 2;
}

/* Reads the whole file into a Lua string, puts it in place of the file name and continues as
   Lload, so the results are the same as for load. A file that cannot be opened gives nil, a
   message and the errno value instead. */
static int Lloadfile(lua_State* L) {
    const char* fn = luaL_checkstring(L, 1);
    FILE* fp = fopen(fn, "rb");
    if (!fp) {
        /* errno is saved before any Lua call, since those may allocate memory and overwrite it. */
        int err = errno;
        lua_pushnil(L);
        lua_pushfstring(L, "%s: %s", fn, strerror(err));
        lua_pushinteger(L, err);
        return 3;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    size_t n;
    char chunk[4096];
    while ((n = fread(chunk, 1, sizeof chunk, fp)) > 0) luaL_addlstring(&b, chunk, n);
    fclose(fp);
    luaL_pushresult(&b);
    /* Lload reads its data from index 1, so the contents must take the slot of the file name. fn
       may not be used after this, because its string is no longer held by the stack. */
    lua_replace(L, 1);
    lua_settop(L, 1);
    return Lload(L);
}

/* Encodes the table at idx into out, or when out is NULL into a string pushed on the stack. */
static void encodeto(lua_State* L, PbState* S, PbType* t, int idx, PbBuffer* out, int tophook) {
    if (out) {
        pb_encode(L, S, t, idx, out, tophook);
        return;
    }
    /* S->buf is shared by the whole state, so it may serve only when nothing can start a second
       encode before the bytes are copied out. */
    if (S->enchooks) {
        /* a hook may encode again: this call gets a buffer of its own, freed by the collector */
        lua_pushcfunction(L, luaopen_pb_buffer);
        lua_call(L, 0, 1);
        lua_getfield(L, -1, "new");
        lua_call(L, 0, 1);
        /* The buffer object stays on the stack while b is in use. Popping it earlier would let the
           collector free the bytes before lua_pushlstring has copied them. */
        PbBuffer* b = pb_testbuffer(L, -1);
        pb_encode(L, S, t, idx, b, tophook);
        lua_pushlstring(L, b->data ? (const char*)b->data : "", b->len);
        return;
    }
    /* Only the length is reset. The memory from earlier calls stays with the state and is filled
       again. */
    S->buf.len = 0;
    pb_encode(L, S, t, idx, &S->buf, tophook);
    lua_pushlstring(L, S->buf.data ? (const char*)S->buf.data : "", S->buf.len);
}

/* encode(type, table [, buffer]) returns a new string, or the given buffer with the message
   written into it. */
static int Lencode(lua_State* L) {
    PbState* S = pb_state(L);
    PbType* t = checktype(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    PbBuffer* out = pb_testbuffer(L, 3);
    /* Fixes the stack at three slots, so that a buffer argument sits at the top when the second
       settop cuts back to it and it becomes the result. */
    lua_settop(L, 3);
    encodeto(L, S, t, 2, out, 1);
    if (out) lua_settop(L, 3);
    return 1;
}

/* decode(type [, data [, table]]) fills the given table or a new one and returns it. Missing or
   nil data is read as an empty message. */
static int Ldecode(lua_State* L) {
    PbState* S = pb_state(L);
    PbType* t = checktype(L, 1);
    size_t len = 0;
    const char* data = lua_isnoneornil(L, 2) ? "" : pb_checkbytes(L, 2, &len);
    if (lua_isnoneornil(L, 3)) {
        /* Pads or cuts the stack to two slots so that the new table lands at index 3, the same
           place as a table from the caller. The field count is only a size hint for it. */
        lua_settop(L, 2);
        lua_createtable(L, 0, t->nfields);
    } else {
        luaL_checktype(L, 3, LUA_TTABLE);
        lua_settop(L, 3);
    }
    pb_decode(L, S, t, data, len, 3, 1);
    return 1;
}

/* pack(type [, buffer], v1, ...): the values go to the fields in field-number order. */
static int Lpack(lua_State* L) {
    PbState* S = pb_state(L);
    PbType* t = checktype(L, 1);
    PbBuffer* out = pb_testbuffer(L, 2);
    /* Values start after the buffer if there is one. The loop stops at the shorter of the two
       lists, so surplus values are ignored and fields without a value stay unset. With fields
       numbered 1 and 5, pack(type, "a", "b") puts "a" in field 1 and "b" in field 5. */
    int first = out ? 3 : 2, top = lua_gettop(L);
    PbField** fields = pb_sortedfields(t);
    lua_createtable(L, 0, t->nfields);
    int tbl = lua_gettop(L);
    for (int i = 0; i < t->nfields && first + i <= top; ++i) {
        lua_pushlstring(L, fields[i]->name, fields[i]->namelen);
        lua_pushvalue(L, first + i);
        lua_rawset(L, tbl);
    }
    /* the hook of the packed type itself does not run; those of its fields do */
    encodeto(L, S, t, tbl, out, 0);
    /* The table and other values now lie above the buffer, so it is pushed again to be the single
       result. */
    if (out) lua_pushvalue(L, 2);
    return 1;
}

/* The reverse of Lpack: decodes into a scratch table, then returns one value for each field in
   field-number order. A field with no entry in the table gives nil, which keeps the later values
   in their positions. */
static int Lunpack(lua_State* L) {
    PbState* S = pb_state(L);
    PbType* t = checktype(L, 1);
    size_t len;
    const char* data = pb_checkbytes(L, 2, &len);
    lua_newtable(L);
    int tbl = lua_gettop(L);
    pb_decode(L, S, t, data, len, tbl, 0);
    PbField** fields = pb_sortedfields(t);
    /* The result count depends on the loaded type and can exceed the stack space Lua guarantees to
       a C function, so room is reserved before the pushes. */
    luaL_checkstack(L, t->nfields, "too many fields");
    for (int i = 0; i < t->nfields; ++i) {
        lua_pushlstring(L, fields[i]->name, fields[i]->namelen);
        lua_rawget(L, tbl);
    }
    return t->nfields;
}

/* clear() empties the database, clear(type) hides one type and clear(type, field) removes one
   field. Names that are not found are ignored. */
static int Lclear(lua_State* L) {
    PbState* S = pb_state(L);
    if (lua_isnoneornil(L, 1)) {
        pb_freetypes(S);
        /* Field ids index the name cache in the env table. They start again from zero together
           with the fresh sub-tables, which also drops the entries keyed by the addresses of the
           freed types. */
        S->nextid = 0;
        pb_pushstate_env(L);
        pb_resetenv(L, lua_gettop(L));
        return 0;
    }
    size_t len;
    const char* name = luaL_checklstring(L, 1, &len);
    PbType* t = pb_findtype(L, name, len);
    if (!t) return 0;
    if (lua_isnoneornil(L, 2)) {
        /* The type is only marked, not freed, because fields of other types may still point to it
           through ftype. Loading a message of that name again empties the old fields and brings it
           back. */
        t->dead = 1;
    } else {
        PbField* f = NULL;
        /* lua_type is used rather than lua_isnumber, so the string "1" is looked up as a field
           name and only a real number as a field number. */
        if (lua_type(L, 2) == LUA_TNUMBER) {
            f = pb_fieldbynumber(t, (int64_t)lua_tonumber(L, 2));
        } else {
            size_t flen;
            const char* fname = luaL_checklstring(L, 2, &flen);
            f = pb_fieldbyname(t, fname, flen);
        }
        if (f) pb_removefield(t, f);
    }
    /* Whether the type or one of its fields went, its cached defaults table no longer fits, so the
       entry keyed by its address is removed. */
    pb_pushstate_env(L);
    lua_getfield(L, -1, "defaults");
    lua_pushlightuserdata(L, t);
    lua_pushnil(L);
    lua_rawset(L, -3);
    return 0;
}

static const char* kindname(int kind) {
    return kind == PB_ENUM ? "enum" : kind == PB_MAP ? "map" : "message";
}

/* Pushes the full name, the base name and the kind, and returns 3 as the result count. Since
   basename points into name, its length is what remains after it: for ".pkg.Msg" that is 8 - 5 =
   3. Explicit lengths are needed because names may hold any byte. */
static int pushtypeinfo(lua_State* L, PbType* t) {
    lua_pushlstring(L, t->name, t->namelen);
    lua_pushlstring(L, t->basename, t->namelen - (size_t)(t->basename - t->name));
    lua_pushstring(L, kindname(t->kind));
    return 3;
}

static int Ltype(lua_State* L) {
    size_t len;
    const char* name = luaL_checklstring(L, 1, &len);
    PbType* t = pb_findtype(L, name, len);
    return t ? pushtypeinfo(L, t) : 0;
}

/* iterator over the types table: state is the table, control the last name */
static int typesiter(lua_State* L) {
    lua_settop(L, 2);
    for (;;) {
        /* lua_next pops the key on top and pushes the next key and value. Popping just the value
           below leaves the key in place, so the loop can step past a dead type. */
        if (!lua_next(L, 1)) return 0;
        PbType* t = (PbType*)lua_touserdata(L, -1);
        lua_pop(L, 1);
        if (t && !t->dead) return pushtypeinfo(L, t);
    }
}

/* The iterator handed to Lua. It checks the arguments that typesiter relies on, as a script may
   call it directly with other values. Without a table as state it fetches the types table of the
   current state. */
static int safetypesiter(lua_State* L) {
    lua_settop(L, 2);
    if (!lua_istable(L, 1)) {
        pb_pushstate_env(L);
        lua_getfield(L, -1, "types");
        lua_replace(L, 1);
        lua_pop(L, 1);
    }
    /* a name that is not a key would make next() raise; report the end instead */
    if (!lua_isnil(L, 2)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 1);
        if (lua_isnil(L, -1)) return 0;
        lua_pop(L, 1);
    }
    return typesiter(L);
}

/* Returns the usual triple for a generic for loop: the iterator, the types table and nil as the
   start. The full name that each step returns first is passed back as the control value. */
static int Ltypes(lua_State* L) {
    pb_state(L);
    lua_pushcfunction(L, safetypesiter);
    pb_pushstate_env(L);
    lua_getfield(L, -1, "types");
    lua_remove(L, -2);
    lua_pushnil(L);
    return 3;
}

/* Finds a field by number or by name depending on the Lua type of the argument, and returns NULL
   when there is no such field. */
static PbField* checkfield(lua_State* L, PbType* t, int idx) {
    if (lua_type(L, idx) == LUA_TNUMBER) return pb_fieldbynumber(t, (int64_t)lua_tonumber(L, idx));
    size_t len;
    const char* name = luaL_checklstring(L, idx, &len);
    return pb_fieldbyname(t, name, len);
}

/* Returns name, number, type name, default and label, plus the oneof's name and index for a member
   of one. An unknown type or field gives no results. Message and enum fields report the full name
   of their type, others the built-in type name. */
static int Lfield(lua_State* L) {
    size_t len;
    const char* name = luaL_checklstring(L, 1, &len);
    PbType* t = pb_findtype(L, name, len);
    PbField* f = t ? checkfield(L, t, 2) : NULL;
    if (!f) return 0;
    lua_pushlstring(L, f->name, f->namelen);
    lua_pushnumber(L, (lua_Number)f->number);
    if (f->ftype)
        lua_pushlstring(L, f->ftype->name, f->ftype->namelen);
    else
        lua_pushstring(L, pb_typename(f->type));
    if (f->default_value)
        lua_pushstring(L, f->default_value);
    else
        lua_pushnil(L);
    lua_pushstring(L, f->packed ? "packed" : f->repeated ? "repeated" : "optional");
    /* oneof is stored plus one so that 0 can mean none. A stored 3 therefore reads t->oneofs[2]
       and reports index 2. The upper bound guards the array access. */
    if (f->oneof > 0 && f->oneof <= t->noneofs) {
        lua_pushstring(L, t->oneofs[f->oneof - 1]);
        lua_pushinteger(L, f->oneof - 1);
        return 7;
    }
    return 5;
}

/* Upvalue 1 is the type and upvalue 2 the next position in t->fields. Both the dead flag and the
   field count are read again on each step, so clearing the type or some fields during the loop can
   end it early. */
static int fieldsiter(lua_State* L) {
    PbType* t = (PbType*)lua_touserdata(L, lua_upvalueindex(1));
    int i = (int)lua_tointeger(L, lua_upvalueindex(2));
    if (t->dead || i >= t->nfields) return 0;
    /* The position is advanced before the results are pushed, because Lfield may reset or return
       from the stack without coming back here. */
    lua_pushinteger(L, i + 1);
    lua_replace(L, lua_upvalueindex(2));
    if (t->kind == PB_ENUM) {
        PbField* f = t->fields[i];
        lua_pushlstring(L, f->name, f->namelen);
        lua_pushnumber(L, (lua_Number)f->number);
        return 2;
    }
    /* Rebuilds the stack as if Lua had called field(type, number), so a message field yields
       exactly what Lfield returns. */
    lua_settop(L, 0);
    lua_pushlstring(L, t->name, t->namelen);
    lua_pushinteger(L, (lua_Integer)t->fields[i]->number);
    return Lfield(L);
}

/* Returns a closure that carries its own position, so the for loop needs no state or control value
   and two loops over one type do not disturb each other. */
static int Lfields(lua_State* L) {
    size_t len;
    const char* name = luaL_checklstring(L, 1, &len);
    PbType* t = pb_findtype(L, name, len);
    if (!t) return 0;
    lua_pushlightuserdata(L, t);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, fieldsiter, 2);
    return 1;
}

/* Translates in both directions: a number gives the name of the enum value, a name gives its
   number. No match gives no results. */
static int Lenum(lua_State* L) {
    size_t len;
    const char* name = luaL_checklstring(L, 1, &len);
    PbType* t = pb_findtype(L, name, len);
    if (!t) return 0;
    PbField* f;
    if (lua_type(L, 2) == LUA_TNUMBER) {
        f = pb_fieldbynumber(t, (int64_t)lua_tonumber(L, 2));
        if (!f) return 0;
        lua_pushlstring(L, f->name, f->namelen);
        return 1;
    }
    size_t flen;
    const char* fname = luaL_checklstring(L, 2, &flen);
    f = pb_fieldbyname(t, fname, flen);
    if (!f) return 0;
    /* The number goes through pb_pushint64 and so follows the int64 option of the state. */
    pb_pushint64(L, pb_state(L), f->number, 0);
    return 1;
}

static int Ldefaults(lua_State* L) {
    PbState* S = pb_state(L);
    size_t len;
    const char* name = luaL_checklstring(L, 1, &len);
    /* Only the first two characters decide, so "*a" and "*array" select the same metatable. */
    if (len >= 2 && name[0] == '*' && (name[1] == 'a' || name[1] == 'm')) {
        /* the metatable of decoded arrays or maps: on without a 2nd argument, a given table
         * installed, off with nil; returns the one before */
        const char* key = name[1] == 'a' ? "arraymt" : "mapmt";
        int on = lua_gettop(L) == 1;
        if (!on && !lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
        pb_pushstate_env(L);
        /* The value found here stays on top of the stack as the result in both the replace and the
           keep case. Only when it is nil and the call turns the metatable on is it exchanged for
           the new table. */
        lua_getfield(L, -1, key);
        if (on && lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, key);
        } else if (!on) {
            lua_pushvalue(L, 2);
            lua_setfield(L, -3, key);
        }
        return 1;
    }
    PbType* t = pb_findtype(L, name, len);
    if (!t) return luaL_argerror(L, 1, "type not found");
    /* With the name alone the defaults table is returned. With a second argument the cached entry
       is swapped: a table replaces it, anything else removes it, and the earlier entry is
       returned. */
    if (lua_gettop(L) == 1) {
        pb_pushdefaults(L, S, t);
        return 1;
    }
    pb_pushstate_env(L);
    lua_getfield(L, -1, "defaults");
    lua_pushlightuserdata(L, t);
    lua_rawget(L, -2);
    lua_pushlightuserdata(L, t);
    if (lua_istable(L, 2))
        lua_pushvalue(L, 2);
    else
        lua_pushnil(L);
    lua_rawset(L, -4);
    return 1;
}

/* Reads or sets the hook of a type in the env sub-table called which, and returns the hook that
   was there before. With the name alone nothing changes, and an explicit nil removes the hook. The
   switches S->hooks and S->enchooks are left as they are; Loption sets those. */
static int sethook(lua_State* L, const char* which) {
    int nargs = lua_gettop(L);
    size_t len;
    const char* name = luaL_checklstring(L, 1, &len);
    PbType* t = pb_findtype(L, name, len);
    if (!t) return luaL_argerror(L, 1, "type not found");
    if (lua_gettop(L) >= 2 && !lua_isnil(L, 2) && !lua_isfunction(L, 2))
        return luaL_argerror(L, 2, lua_pushfstring(L, "function expected, got %s", luaL_typename(L, 2)));
    pb_pushstate_env(L);
    lua_getfield(L, -1, which);
    lua_pushlightuserdata(L, t);
    lua_rawget(L, -2);
    if (nargs >= 2) {
        lua_pushlightuserdata(L, t);
        lua_pushvalue(L, 2);
        /* The old hook stays on the stack below the new key and value, which is why the table is
           at -4 here and the old hook ends on top. */
        lua_rawset(L, -4);
    }
    return 1;
}

static int Lhook(lua_State* L) {
    return sethook(L, "hooks");
}

static int Lencode_hook(lua_State* L) {
    return sethook(L, "enchooks");
}

/* The case numbers are positions in opts, so an entry may only be added or moved together with
   them. Modes are computed from the position: "int64_as_hexstring" is 4 and gives int64_mode 2,
   "use_default_metatable" is 12 and gives default_mode 3. */
static int Loption(lua_State* L) {
    static const char* const opts[] = {"enum_as_name",
                                       "enum_as_value",
                                       "int64_as_number",
                                       "int64_as_string",
                                       "int64_as_hexstring",
                                       "encode_order",
                                       "no_encode_order",
                                       "encode_default_values",
                                       "no_encode_default_values",
                                       "auto_default_values",
                                       "no_default_values",
                                       "use_default_values",
                                       "use_default_metatable",
                                       "decode_default_array",
                                       "no_decode_default_array",
                                       "decode_default_message",
                                       "no_decode_default_message",
                                       "enable_hooks",
                                       "disable_hooks",
                                       "enable_enchooks",
                                       "disable_enchooks",
                                       NULL};
    PbState* S = pb_state(L);
    int o = luaL_checkoption(L, 1, NULL, opts);
    switch (o) {
        case 0:
        case 1:
            S->enum_as_value = o == 1;
            break;
        case 2:
        case 3:
        case 4:
            S->int64_mode = o - 2;
            break;
        case 5:
        case 6:
            S->encode_order = o == 5;
            break;
        case 7:
        case 8:
            S->encode_default_values = o == 7;
            break;
        case 9:
        case 10:
        case 11:
        case 12:
            S->default_mode = o - 9;
            break;
        case 13:
        case 14:
            S->decode_default_array = o == 13;
            break;
        case 15:
        case 16:
            S->decode_default_message = o == 15;
            break;
        case 17:
        case 18:
            S->hooks = o == 17;
            break;
        default:
            S->enchooks = o == 19;
            break;
    }
    if (o <= 4) {
        /* defaults hold enum names or numbers and 64-bit values in the chosen form */
        pb_pushstate_env(L);
        lua_newtable(L);
        lua_setfield(L, -2, "defaults");
    }
    return 0;
}

/* state() returns the current state object, state(nil) installs a new one and state(s) makes s
   current. */
static int Lstate(lua_State* L) {
    int args = lua_gettop(L);
    pb_state(L);
    /* Pushed before the switch, so that after lua_setfield has popped the new state the previous
       one is on top and is returned. */
    lua_getfield(L, LUA_REGISTRYINDEX, "pb.current");
    if (args == 0) return 1;
    if (lua_isnil(L, 1)) {
        pb_newstate_current(L);
        return 1;
    }
    luaL_checkudata(L, 1, PB_STATE_MT);
    lua_pushvalue(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, "pb.current");
    return 1;
}

/* Resolves the optional 1-based range [i, j] of a byte string; negatives count from the end. */
static const char* range(lua_State* L, size_t* len) {
    size_t n;
    const char* s = pb_checkbytes(L, 1, &n);
    lua_Integer i = luaL_optinteger(L, 2, 1), j = luaL_optinteger(L, 3, (lua_Integer)n);
    /* -1 stands for the last byte. With n = 5 the range (-3, -1) becomes (3, 5), three bytes long.
       The ends are clamped only after this step, and a start past the end gives length 0. */
    if (i < 0) i += (lua_Integer)n + 1;
    if (j < 0) j += (lua_Integer)n + 1;
    if (i < 1) i = 1;
    if (j > (lua_Integer)n) j = (lua_Integer)n;
    *len = i > j ? 0 : (size_t)(j - i + 1);
    return s + i - 1;
}

/* Writes two upper-case digits for each byte with a space between bytes, so the bytes 1 and 171
   become "01 AB". The casts to unsigned char keep bytes above 127 from giving a negative index. */
static int Ltohex(lua_State* L) {
    size_t len;
    const char* s = range(L, &len);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    static const char digits[] = "0123456789ABCDEF";
    /* NOLINTBEGIN(bugprone-branch-clone): LUAL_BUFFERSIZE's arms differ by platform */
    for (size_t i = 0; i < len; ++i) {
        if (i) luaL_addchar(&b, ' ');
        luaL_addchar(&b, digits[(unsigned char)s[i] >> 4]);
        luaL_addchar(&b, digits[(unsigned char)s[i] & 15]);
    }
    /* NOLINTEND(bugprone-branch-clone) */
    luaL_pushresult(&b);
    return 1;
}

static int hexdigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* Joins hex digits in pairs and skips other characters, so the output of Ltohex can be read back.
   The optional range counts characters of the text, not decoded bytes. */
static int Lfromhex(lua_State* L) {
    size_t len;
    const char* s = range(L, &len);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    /* hi holds the first digit of a pair, or -1 while none is waiting. A single digit left at the
       end adds no byte. */
    int hi = -1;
    for (size_t i = 0; i < len; ++i) {
        int d = hexdigit((unsigned char)s[i]);
        if (d < 0) continue;
        if (hi < 0) {
            hi = d;
        } else {
            /* NOLINTNEXTLINE(bugprone-branch-clone): LUAL_BUFFERSIZE's arms differ by platform */
            luaL_addchar(&b, (char)(hi << 4 | d));
            hi = -1;
        }
    }
    luaL_pushresult(&b);
    return 1;
}

static int Lresult(lua_State* L) {
    size_t len;
    const char* s = range(L, &len);
    lua_pushlstring(L, s, len);
    return 1;
}

/* Translates between format letters, type names and ids. One letter gives type name and id, a type
   name gives its letter and wire type, a wire type name gives its letter, and the name of a loaded
   type gives "message" with its id. Anything else gives "!". */
static int Ltypefmt(lua_State* L) {
    /* The position of a letter equals its T_* id, so the order must match that enum: 'i' is at 5,
       which is T_INT32. The search starts at 1 because '?' only fills position 0. */
    static const char letters[] = "?FfIUiXxbtgSsuvyYjJ";
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    if (len == 1) {
        const char* p = strchr(letters + 1, s[0]);
        /* strchr also finds the terminating zero, so a one-byte string holding a zero byte has to
           be ruled out separately. */
        if (p && s[0]) {
            int id = (int)(p - letters);
            lua_pushstring(L, pb_typename(id));
            lua_pushinteger(L, id);
            return 2;
        }
    }
    for (int id = 1; id <= 18; ++id) {
        if (strcmp(s, pb_typename(id)) == 0) {
            lua_pushlstring(L, letters + id, 1);
            lua_pushinteger(L, pb_wiretype(id));
            return 2;
        }
    }
    static const char* const wires[] = {"varint", "64bit", "bytes", "gstart", "gend", "32bit"};
    static const char wireletters[] = "vqs!!d";
    for (int w = 0; w < 6; ++w) {
        if (strcmp(s, wires[w]) == 0) {
            lua_pushlstring(L, wireletters + w, 1);
            return 1;
        }
    }
    if (pb_findtype(L, s, len)) {
        lua_pushstring(L, "message");
        lua_pushinteger(L, T_MESSAGE);
        return 2;
    }
    lua_pushstring(L, "!");
    return 1;
}

int luaopen_pb(lua_State* L) {
    static const luaL_Reg funcs[] = {{"load", Lload},
                                     {"loadfile", Lloadfile},
                                     {"encode", Lencode},
                                     {"decode", Ldecode},
                                     {"pack", Lpack},
                                     {"unpack", Lunpack},
                                     {"clear", Lclear},
                                     {"type", Ltype},
                                     {"types", Ltypes},
                                     {"field", Lfield},
                                     {"fields", Lfields},
                                     {"enum", Lenum},
                                     {"defaults", Ldefaults},
                                     {"hook", Lhook},
                                     {"encode_hook", Lencode_hook},
                                     {"option", Loption},
                                     {"state", Lstate},
                                     {"tohex", Ltohex},
                                     {"fromhex", Lfromhex},
                                     {"result", Lresult},
                                     {"typefmt", Ltypefmt},
                                     {NULL, NULL}};
    /* Makes sure a state exists as soon as the module is loaded. */
    pb_state(L);
    lua_newtable(L);
    luaL_register(L, NULL, funcs);
    /* the sub-modules live in this library: make require find them in any host */
    static const luaL_Reg subs[] = {{"pb.io", luaopen_pb_io},         {"pb.conv", luaopen_pb_conv},
                                    {"pb.buffer", luaopen_pb_buffer}, {"pb.slice", luaopen_pb_slice},
                                    {"pb.unsafe", luaopen_pb_unsafe}, {NULL, NULL}};
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            for (const luaL_Reg* r = subs; r->name; ++r) {
                lua_getfield(L, -1, r->name);
                /* An entry that the host has already put in package.preload is kept. If package or
                   preload is not a table, registration is skipped and the module still opens. */
                if (lua_isnil(L, -1)) {
                    lua_pushcfunction(L, r->func);
                    lua_setfield(L, -3, r->name);
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return 1;
}
