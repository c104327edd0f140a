-- Walks what scripts can reach — every class table under the globals and the member tables
-- behind it — and compares it with the player's API dump (the file named by SHELL_API_DUMP).
local Test = Engine.Test
local cjson = require "cjson"

local file = assert(io.open(assert(os.getenv("SHELL_API_DUMP"), "SHELL_API_DUMP is not set"), "rb"))
local dump = cjson.decode(file:read("*a"))
file:close()

local function upvalue(f, index)
    local _, value = debug.getupvalue(f, index)
    return value
end

local function keys(t, filter)
    local out = {}
    for k, v in next, t or {} do
        if filter == nil or filter(k, v) then out[#out + 1] = k end
    end
    table.sort(out)
    return out
end

local function set(list)
    local out = {}
    for _, name in ipairs(list) do out[#out + 1] = name end
    table.sort(out)
    local unique = {}
    for i, name in ipairs(out) do
        if name ~= out[i - 1] then unique[#unique + 1] = name end
    end
    return unique
end

-- Names only one side has, "+name" for what scripts reach beyond the dump, "-name" for the rest.
local function same(name, seen, expected)
    local inSeen, inExpected, differences = {}, {}, {}
    for _, n in ipairs(seen) do inSeen[n] = true end
    for _, n in ipairs(expected) do inExpected[n] = true end
    for _, n in ipairs(set(seen)) do
        if not inExpected[n] then differences[#differences + 1] = "+" .. tostring(n) end
    end
    for _, n in ipairs(set(expected)) do
        if not inSeen[n] then differences[#differences + 1] = "-" .. tostring(n) end
    end
    return Test.check(name, #differences == 0,
        "scripts reach (+) or the dump lists (-) only: " .. table.concat(differences, " "))
end

-- Class tables print as "class <name>": find them all, below namespaces and class tables alike.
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

local described = {}
for _, c in ipairs(dump.classes) do described[c.name] = c end
same("every class scripts reach is in the dump", keys(classes), keys(described))

-- An instance metatable: the registry table whose __index is the methods table or reads it.
local registry = debug.getregistry()
local function instanceMeta(methods)
    for _, m in next, registry do
        if type(m) == "table" then
            local index = rawget(m, "__index")
            if index == methods or (type(index) == "function" and upvalue(index, 1) == methods) then return m end
        end
    end
end

-- A value no native setter takes (but one of "any value"), so that probing writes nothing.
local probe = newproxy()
local function isReadOnly(setter, key)
    local ok, message = pcall(setter, nil, key, probe)
    return not ok and string.find(tostring(message), "read-only", 1, true) ~= nil
end

local function names(list, filter)
    local out = {}
    for _, e in ipairs(list) do
        if filter == nil or filter(e) then out[#out + 1] = e.name end
    end
    return out
end

local function appendInherited(c, field, filter, out)
    while c do
        for _, n in ipairs(names(c[field], filter)) do out[#out + 1] = n end
        c = c.base ~= cjson.null and described[c.base] or nil
    end
    return out
end

local standard = { __index = true, __newindex = true, __gc = true, __eq = true, __tostring = true }

for name, cls in pairs(classes) do
    local c = described[name]
    if c then
        local _ = cls.__walk_builds_the_class
        local meta = getmetatable(cls)
        local statics, staticGetters, methods, base = upvalue(meta.__index, 1), upvalue(meta.__index, 2),
            upvalue(meta.__index, 3), upvalue(meta.__index, 4)
        local staticSetters = upvalue(meta.__newindex, 1)
        local instance = instanceMeta(methods)
        local getters = instance and type(instance.__index) == "function" and upvalue(instance.__index, 2) or {}
        local setters = instance and upvalue(instance.__newindex, 1) or {}
        local isStatic = function(e) return e.static end
        local isInstance = function(e) return not e.static end

        same(name .. ": base", { base and string.match(tostring(base), "^class (.+)$") or "none" },
            { c.base ~= cjson.null and c.base or "none" })
        same(name .. ": New", { tostring(rawget(statics, "New") ~= nil) }, { tostring(c.new) })
        same(name .. ": static functions", keys(statics, function(_, v) return type(v) == "function" end),
            names(c.functions, isStatic))
        local staticReadOnly = names(c.readonly, isStatic)
        same(name .. ": constants", keys(statics, function(_, v) return type(v) ~= "function" end),
            set((function()
                local out = {}
                for _, n in ipairs(staticReadOnly) do
                    if not staticGetters[n] then out[#out + 1] = n end
                end
                return out
            end)()))
        same(name .. ": static variables",
            keys(staticGetters, function(k) return not isReadOnly(staticSetters[k], k) end), names(c.variables, isStatic))
        same(name .. ": read-only static variables",
            keys(staticGetters, function(k) return isReadOnly(staticSetters[k], k) end),
            (function()
                local out = {}
                for _, n in ipairs(staticReadOnly) do
                    if staticGetters[n] then out[#out + 1] = n end
                end
                return out
            end)())
        same(name .. ": methods with the bases'", keys(methods), appendInherited(c, "functions", isInstance, {}))
        same(name .. ": variables with the bases'", keys(getters, function(k) return not isReadOnly(setters[k], k) end),
            appendInherited(c, "variables", isInstance, {}))
        same(name .. ": read-only members with the bases'", keys(getters, function(k) return isReadOnly(setters[k], k) end),
            appendInherited(c, "readonly", isInstance, {}))
        same(name .. ": metamethods with the bases'",
            keys(instance or {}, function(k) return type(k) == "string" and not standard[k] end),
            appendInherited(c, "metamethods", function(e) return not standard[e.name] end, {}))
    end
end
