-- Walks what scripts can reach — every class table under the globals and the member tables
-- behind it — and compares it with the player's API dump (the file named by SHELL_API_DUMP).
local Test = Engine.Test
local cjson = require "cjson"

local file = assert(io.open(assert(os.getenv("SHELL_API_DUMP"), "SHELL_API_DUMP is not set"), "rb"))
local dump = cjson.decode(file:read("*a"))
file:close()

local reach = dofile(string.match(debug.getinfo(1, "S").source, "^@(.*/)") .. "reach.lua")
local keys = reach.keys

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

local classes = reach.classes()

local described = {}
for _, c in ipairs(dump.classes) do described[c.name] = c end
same("every class scripts reach is in the dump", keys(classes), keys(described))

local isReadOnly = reach.isReadOnly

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
        local m = reach.members(cls)
        local statics, staticGetters, methods, staticSetters = m.statics, m.staticGetters, m.methods, m.staticSetters
        local instance, getters, setters = m.instance, m.getters, m.setters
        local isStatic = function(e) return e.static end
        local isInstance = function(e) return not e.static end

        same(name .. ": base", { m.base or "none" },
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
