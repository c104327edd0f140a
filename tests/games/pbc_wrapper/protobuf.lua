-- A small protobuf wrapper over protobuf.c, written for the tests: tables in and out,
-- lazy sub-messages, defaults through metatables, and pattern packing.
local c = require "protobuf.c"

local M = {}
local P = c._env_new()
local GC = c._gc(P)
M.GC = GC

function M.register(bytes) c._env_register(P, bytes) end
function M.lasterror() return c._last_error(P) end
function M.check(typename) return c._env_type(P, typename) end
function M.enum_id(enum, name) return c._env_enum_id(P, enum, name) end

-- Writing -------------------------------------------------------------------------------
local encodeMessage
local writer = {
    [1] = c._wmessage_integer,
    [2] = c._wmessage_real,
    [3] = function(w, k, v) c._wmessage_integer(w, k, v and 1 or 0) end,
    [4] = c._wmessage_string,
    [5] = c._wmessage_string,
    [6] = function(w, k, v, tn) encodeMessage(c._wmessage_message(w, k), tn, v) end,
    [7] = c._wmessage_int64,
    [8] = c._wmessage_int32,
    [9] = c._wmessage_string,
    [10] = c._wmessage_int52,
    [11] = c._wmessage_uint52,
}

encodeMessage = function(w, typename, tbl)
    for k, v in pairs(tbl) do
        local code, tn = c._env_type(P, typename, k)
        if code >= 128 then
            local write = assert(writer[code - 128], k)
            for _, e in ipairs(v) do write(w, k, e, tn) end
        else
            local write = assert(writer[code], k)
            write(w, k, v, tn)
        end
    end
end

function M.encode(typename, tbl)
    local w = c._wmessage_new(P, typename)
    local ok, err = pcall(encodeMessage, w, typename, tbl)
    local made, bytes = false, nil
    -- protected too, so that w is deleted when memory runs out
    if ok then made, bytes = pcall(c._wmessage_buffer_string, w) end
    c._wmessage_delete(w)
    if not ok then error(err, 2) end
    if not made then error(bytes, 0) end
    return bytes
end

-- Reading -------------------------------------------------------------------------------
local defaultMeta
local prototypes = {}

local function prototype(typename)
    local m = prototypes[typename]
    if not m then
        m = assert(c._rmessage_new(P, typename, ""), typename)
        c._add_rmessage(GC, m)
        prototypes[typename] = m
    end
    return m
end

local reader = {
    [1] = c._rmessage_integer,
    [2] = c._rmessage_real,
    [3] = function(m, k) return c._rmessage_integer(m, k, 0) ~= 0 end,
    [4] = c._rmessage_string,
    [5] = c._rmessage_string,
    [6] = function(m, k, _, tn) return setmetatable({}, defaultMeta(tn)) end,
    [7] = c._rmessage_int64,
    [8] = c._rmessage_int32,
    [9] = c._rmessage_string,
    [10] = c._rmessage_int52,
    [11] = c._rmessage_uint52,
}

local metas = {}
defaultMeta = function(typename)
    local mt = metas[typename]
    if mt then return mt end
    mt = {}
    function mt.__index(t, k)
        local code, tn = c._env_type(P, typename, k)
        if code == 0 then error(k, 2) end
        if code >= 128 then return {} end
        return reader[code](prototype(typename), k, 0, tn)
    end
    metas[typename] = mt
    return mt
end

local lazyMeta = {}
local function lazy(typename, bytes) return setmetatable({typename, bytes}, lazyMeta) end

local function expand(t)
    local typename, bytes = rawget(t, 1), rawget(t, 2)
    t[1], t[2] = nil, nil
    if not c._decode(P, lazy, t, typename, bytes) then error(c._last_error(P), 2) end
    return setmetatable(t, defaultMeta(typename))
end

function lazyMeta.__index(t, k) return expand(t)[k] end

function M.decode(typename, bytes, len)
    local t = {}
    if not c._decode(P, lazy, t, typename, bytes, len) then return false, c._last_error(P) end
    return setmetatable(t, defaultMeta(typename))
end

-- Expands every lazy sub-message into a plain table.
function M.extract(t)
    if getmetatable(t) == lazyMeta then expand(t) end
    for k, v in pairs(t) do
        if type(v) == "table" then M.extract(v) end
    end
    return t
end

-- Patterns -------------------------------------------------------------------------------
local cLetter = {[1] = "%d", [2] = "%F", [3] = "%d", [4] = "%d", [5] = "%s", [6] = "%s", [7] = "%D",
                 [8] = "%d", [9] = "%s", [10] = "%D", [11] = "%D"}
local luaLetter = {[1] = "i", [2] = "r", [3] = "b", [4] = "i", [5] = "s", [6] = "m", [7] = "x",
                   [8] = "p", [9] = "s", [10] = "d", [11] = "u"}
local patterns = {}

local function pattern(spec)
    local p = patterns[spec]
    if p then return p end
    local typename, rest = spec:match("^%s*(%S+)%s*(.*)$")
    local cfmt, lfmt = {}, {}
    for name in rest:gmatch("%S+") do
        local code = c._env_type(P, typename, name)
        assert(code ~= 0, 0)
        if code >= 128 then
            cfmt[#cfmt + 1] = name .. " %a"
            lfmt[#lfmt + 1] = luaLetter[code - 128]:upper()
        else
            cfmt[#cfmt + 1] = name .. " " .. cLetter[code]
            lfmt[#lfmt + 1] = luaLetter[code]
        end
    end
    local handle = c._pattern_new(P, typename, "@" .. table.concat(cfmt, " "))
    c._add_pattern(GC, handle)
    local fmt = table.concat(lfmt)
    p = {handle, fmt, c._pattern_size(fmt)}
    patterns[spec] = p
    return p
end

function M.pack(spec, ...)
    local p = pattern(spec)
    return c._pattern_pack(p[1], p[2], p[3], ...)
end

function M.unpack(spec, bytes, len)
    local p = pattern(spec)
    return c._pattern_unpack(p[1], p[2], p[3], bytes, len)
end

-- Message objects read field by field, for callers that want them.
function M.rmessage(typename, bytes)
    local m = c._rmessage_new(P, typename, bytes)
    if m then c._add_rmessage(GC, m) end
    return m
end

M.c = c
return M
