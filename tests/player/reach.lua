-- What scripts can reach, read from the live state rather than from any list: the class
-- tables under the globals (they print as "class <name>"), and behind each one the member
-- tables its metatables read (statics, static accessors, methods, instance accessors).
local reach = {}

-- Engine.Test.upvalue also reads C functions' upvalues, which Lua 5.1's debug library hides.
local function upvalue(f, index)
    if type(f) ~= "function" then return nil end
    return Engine.Test.upvalue(f, index)
end

function reach.classes()
    local classes, visited = {}, {}
    local function walk(t)
        if visited[t] then return end
        visited[t] = true
        local name = string.match(tostring(t), "^class (.+)$")
        if name and getmetatable(t) then classes[name] = t end
        for _, v in next, t do
            if type(v) == "table" then walk(v) end
        end
    end
    walk(_G)
    return classes
end

-- An instance metatable: the registry table whose __index is the methods table or reads it.
local function instanceMeta(methods)
    for _, m in next, debug.getregistry() do
        if type(m) == "table" then
            local index = rawget(m, "__index")
            if index == methods or upvalue(index, 1) == methods then return m end
        end
    end
end

function reach.members(cls)
    local _ = cls.__reach_builds_the_class
    local meta = getmetatable(cls)
    local m = {
        statics = upvalue(meta.__index, 1) or {},
        staticGetters = upvalue(meta.__index, 2) or {},
        methods = upvalue(meta.__index, 3) or {},
        staticSetters = upvalue(meta.__newindex, 1) or {},
    }
    local base = upvalue(meta.__index, 4)
    m.base = base and string.match(tostring(base), "^class (.+)$")
    m.instance = instanceMeta(m.methods)
    m.getters = m.instance and upvalue(m.instance.__index, 2) or {}
    m.setters = m.instance and upvalue(m.instance.__newindex, 1) or {}
    return m
end

-- A value no native setter takes (except one of "any value"), so that probing writes nothing.
local probe = newproxy()
function reach.isReadOnly(setter, key)
    local ok, message = pcall(setter, nil, key, probe)
    return not ok and string.find(tostring(message), "read-only", 1, true) ~= nil
end

function reach.keys(t, filter)
    local out = {}
    for k, v in next, t or {} do
        if filter == nil or filter(k, v) then out[#out + 1] = k end
    end
    table.sort(out, function(a, b) return tostring(a) < tostring(b) end)
    return out
end

return reach
