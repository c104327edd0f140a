-- The editor annotations against the running game: every file parses as Lua, and every
-- class, field and function they annotate is one that scripts reach. The files are named by
-- SHELL_ANNOTATIONS (separated by ";").
local Test = Engine.Test
local reach = dofile(assert(os.getenv("SHELL_REACH"), "SHELL_REACH is not set"))

local classes = reach.classes()
local members = {}
local function membersOf(name)
    if not members[name] and classes[name] then members[name] = reach.members(classes[name]) end
    return members[name]
end

-- A field is a variable or constant of the class or, for instances, of a base.
local function hasField(name, field)
    while name do
        local m = membersOf(name)
        if not m then return false end
        if m.getters[field] or m.staticGetters[field] or (m.statics[field] ~= nil and type(m.statics[field]) ~= "function") then
            return true
        end
        name = m.base
    end
    return false
end

local function hasFunction(name, fn, static)
    local m = membersOf(name)
    if not m then return false end
    if static then return type(m.statics[fn]) == "function" end
    return m.methods[fn] ~= nil
end

local function unquote(s)
    return (string.gsub(string.match(s, '^%["(.*)"%]$') or s, '\\(.)', "%1"))
end

local annotated = 0
for path in string.gmatch(assert(os.getenv("SHELL_ANNOTATIONS"), "SHELL_ANNOTATIONS is not set"), "[^;]+") do
    local file = string.match(path, "[^/]+$")
    local chunk, message = loadfile(path)
    Test.check(file .. " parses", chunk ~= nil, tostring(message))
    local missing, current = {}, nil
    for line in io.lines(path) do
        local class = string.match(line, "^%-%-%-@class ([%w_%.]+)")
        if class then
            current = class
            annotated = annotated + 1
            if not classes[class] then missing[#missing + 1] = "class " .. class end
        end
        local field = string.match(line, "^%-%-%-@field (%S+)")
        if field and not hasField(current, unquote(field)) then missing[#missing + 1] = current .. "." .. field end
        local owner, separator, fn = string.match(line, "^function ([%w_%.]+)([%.:])([%w_]+)%(")
        if not owner then
            owner, fn = string.match(line, '^([%w_%.]+)(%[".-"%]) = function%(')
            if owner then separator = string.find(line, "function(self", 1, true) and ":" or "." end
        end
        if owner then
            annotated = annotated + 1
            if not hasFunction(owner, unquote(fn), separator == ".") then
                missing[#missing + 1] = owner .. separator .. fn
            end
        end
    end
    Test.check(file .. ": every annotated class and member exists", #missing == 0, table.concat(missing, ", "))
end
Test.check("the annotations cover the classes", annotated > 0, "no annotation found")
