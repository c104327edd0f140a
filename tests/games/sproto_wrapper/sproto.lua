-- A small sproto wrapper for this test game, over the client's sproto.core: schema objects,
-- typed encode/decode, packed messages, defaults, shared slots and a request/response host
-- with a package header, as game wrappers build them.
local core = require "sproto.core"

local sproto = {}
local object = {}
object.__index = object

local function wrap(sp)
    return setmetatable({ __cobj = sp, __tcache = {}, __pcache = {} }, object)
end

function sproto.new(bundle)
    local sp = core.newproto(bundle)
    if not sp then error("invalid schema bundle") end
    return wrap(sp)
end

function sproto.sharenew(slot) return wrap(core.loadproto(slot)) end
function object:share(slot) core.saveproto(self.__cobj, slot) end
function object:release() core.deleteproto(self.__cobj) end
function object:dump() core.dumpproto(self.__cobj) end

local function querytype(self, name)
    local st = self.__tcache[name]
    if not st then
        st = core.querytype(self.__cobj, name)
        if not st then error(name .. " not found") end
        self.__tcache[name] = st
    end
    return st
end

function object:exist_type(name) return core.querytype(self.__cobj, name) ~= nil end
function object:encode(name, value) return core.encode(querytype(self, name), value) end
function object:decode(name, bytes, ...) return core.decode(querytype(self, name), bytes, ...) end
function object:pencode(name, value) return core.pack(self:encode(name, value)) end
function object:pdecode(name, bytes, ...) return self:decode(name, core.unpack(bytes), ...) end

local function queryproto(self, key)
    local p = self.__pcache[key]
    if not p then
        local a, request, response = core.protocol(self.__cobj, key)
        if not a then error(tostring(key) .. " not found") end
        local name, tag
        if type(key) == "string" then name, tag = key, a else name, tag = a, key end
        p = { name = name, tag = tag, request = request, response = response }
        self.__pcache[name], self.__pcache[tag] = p, p
    end
    return p
end

function object:default(name, kind)
    if kind == nil then return core.default(querytype(self, name)) end
    local p = queryproto(self, name)
    local st = kind == "REQUEST" and p.request or p.response
    if st then return core.default(st) end
end

-- host: every message is the package header (type, session) followed by the body.
local host = {}
host.__index = host

function object:host(packagename)
    return setmetatable({ __proto = self, __package = querytype(self, packagename or "package"),
        __session = {} }, host)
end

function host:attach(remote)
    return function(name, args, session)
        local p = queryproto(remote, name)
        local header = core.encode(self.__package, { type = p.tag, session = session })
        if session then self.__session[session] = p.response or true end
        if p.request then return core.pack(header .. core.encode(p.request, args)) end
        return core.pack(header)
    end
end

function host:dispatch(packed)
    local bin = core.unpack(packed)
    local header = {}
    local _, size = core.decode(self.__package, bin, header)
    local content = bin:sub(size + 1)
    if header.type then
        local p = queryproto(self.__proto, header.type)
        local args = p.request and core.decode(p.request, content) or nil
        local response
        if header.session then
            response = function(result)
                local h = core.encode(self.__package, { session = header.session })
                return core.pack(h .. core.encode(p.response, result))
            end
        end
        return "REQUEST", p.name, args, response
    end
    local session = assert(header.session, "session not found")
    local response = assert(self.__session[session], "Unknown session")
    self.__session[session] = nil
    if response == true then return "RESPONSE", session, nil end
    return "RESPONSE", session, core.decode(response, content)
end

return sproto
