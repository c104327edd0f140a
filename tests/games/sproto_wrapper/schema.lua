-- Writes schema bundles (the input of sproto.core.newproto) from a table description, in
-- plain Lua, independently of the module under test:
--   schema.bundle{ types = { {name = "P", fields = { {name = "a", tag = 0, type = "integer"} }} },
--                  protocols = { {name = "foo", tag = 3, request = "P", confirm = true} } }
-- A field type is integer, integer(n), boolean, string, binary, double or a type name;
-- array = true makes it *T, key = "field" a main index *T(field), map = true a *T() map.
local schema = {}

local function u16(v) return string.char(v % 256, math.floor(v / 256) % 256) end
local function u32(v)
    return string.char(v % 256, math.floor(v / 256) % 256, math.floor(v / 65536) % 256,
        math.floor(v / 16777216) % 256)
end

-- One struct from a list of {tag, value}; value is a number, a boolean, a string or
-- a list of already encoded structs (an array of structs).
function schema.struct(values)
    table.sort(values, function(a, b) return a[1] < b[1] end)
    local records, data, last = {}, {}, -1
    for _, item in ipairs(values) do
        local tag, v = item[1], item[2]
        if tag > last + 1 then records[#records + 1] = u16((tag - last - 1) * 2 - 1) end
        last = tag
        if type(v) == "boolean" then
            records[#records + 1] = u16(v and 4 or 2)
        elseif type(v) == "number" and v >= 0 and v < 0x7fff then
            records[#records + 1] = u16((v + 1) * 2)
        elseif type(v) == "number" then
            records[#records + 1] = u16(0)
            data[#data + 1] = u32(4) .. u32(v % 4294967296)
        elseif type(v) == "string" then
            records[#records + 1] = u16(0)
            data[#data + 1] = u32(#v) .. v
        else
            local parts = {}
            for i, s in ipairs(v) do parts[i] = u32(#s) .. s end
            local body = table.concat(parts)
            records[#records + 1] = u16(0)
            data[#data + 1] = u32(#body) .. body
        end
    end
    return u16(#records) .. table.concat(records) .. table.concat(data)
end

local buildin = { integer = 0, boolean = 1, string = 2, binary = 2, double = 3 }

function schema.bundle(desc)
    local types = {}
    for i, t in ipairs(desc.types or {}) do types[i] = t end
    table.sort(types, function(a, b) return a.name < b.name end)
    local index, byname = {}, {}
    for i, t in ipairs(types) do index[t.name] = i - 1; byname[t.name] = t end
    local encodedTypes = {}
    for i, t in ipairs(types) do
        local fields = {}
        for j, f in ipairs(t.fields or {}) do
            local values = { { 0, f.name }, { 3, f.tag } }
            local base, decimals = f.type:match("^(integer)%((%d+)%)$")
            if base then
                values[#values + 1] = { 1, 0 }
                values[#values + 1] = { 2, tonumber(decimals) }
            elseif buildin[f.type] then
                values[#values + 1] = { 1, buildin[f.type] }
                if f.type == "binary" then values[#values + 1] = { 2, 1 } end
            else
                values[#values + 1] = { 2, assert(index[f.type], f.type) }
            end
            if f.array or f.map then values[#values + 1] = { 4, true } end
            if f.key then
                for _, kf in ipairs(byname[f.type].fields) do
                    if kf.name == f.key then values[#values + 1] = { 5, kf.tag } end
                end
            end
            if f.map then
                values[#values + 1] = { 5, byname[f.type].fields[1].tag }
                values[#values + 1] = { 6, true }
            end
            fields[j] = schema.struct(values)
        end
        local values = { { 0, t.name } }
        if #fields > 0 then values[2] = { 1, fields } end
        encodedTypes[i] = schema.struct(values)
    end
    local protocols = {}
    local list = {}
    for i, p in ipairs(desc.protocols or {}) do list[i] = p end
    table.sort(list, function(a, b) return a.tag < b.tag end)
    for i, p in ipairs(list) do
        local values = { { 0, p.name }, { 1, p.tag } }
        if p.request then values[#values + 1] = { 2, assert(index[p.request]) } end
        if p.response then values[#values + 1] = { 3, assert(index[p.response]) } end
        if p.confirm then values[#values + 1] = { 4, true } end
        protocols[i] = schema.struct(values)
    end
    local group = {}
    if #encodedTypes > 0 then group[#group + 1] = { 0, encodedTypes } end
    if #protocols > 0 then group[#group + 1] = { 1, protocols } end
    return schema.struct(group)
end

function schema.hex(s)
    return (s:gsub(".", function(c) return string.format("%02x ", c:byte()) end):gsub(" $", ""))
end

function schema.unhex(h)
    return (h:gsub("%s", ""):gsub("..", function(x) return string.char(tonumber(x, 16)) end))
end

return schema
