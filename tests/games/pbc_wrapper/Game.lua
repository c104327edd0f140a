-- The game ships its own protobuf wrapper (protobuf.lua beside this file), requires it
-- through the player, builds a schema from tables as a proto parser would, and sends a
-- player record through it.
local function check(ok, what)
    if not ok then
        print("check failed: " .. what)
        Engine.Application.Quit(1)
        error(what)
    end
end

local function field(name, number, label, type, extra)
    local f = {name = name, number = number, label = "LABEL_" .. label, type = "TYPE_" .. type}
    for k, v in pairs(extra or {}) do f[k] = v end
    return f
end

local function run()
    local protobuf = require "protobuf"
    check(type(_G.protobuf) == "table" and _G.protobuf.c == require "protobuf.c", "protobuf.c opened by the client")
    protobuf.register(protobuf.encode("google.protobuf.FileDescriptorSet", {file = {{
        name = "game.proto", package = "game",
        enum_type = {{name = "Kind", value = {{name = "SWORD", number = 1}, {name = "SHIELD", number = 2}}}},
        message_type = {
            {name = "Item", field = {
                field("id", 1, "OPTIONAL", "INT32"),
                field("kind", 2, "OPTIONAL", "ENUM", {type_name = ".game.Kind"}),
                field("count", 3, "OPTIONAL", "UINT32", {default_value = "1"}),
            }},
            {name = "Player", field = {
                field("id", 1, "REQUIRED", "INT64"),
                field("name", 2, "OPTIONAL", "STRING"),
                field("items", 3, "REPEATED", "MESSAGE", {type_name = ".game.Item"}),
                field("scores", 4, "REPEATED", "INT32", {options = {packed = true}}),
                field("vip", 5, "OPTIONAL", "BOOL"),
                field("x", 6, "OPTIONAL", "DOUBLE"),
                field("y", 7, "OPTIONAL", "FLOAT"),
            }},
        },
    }}}))
    check(protobuf.check("game.Player"), "the schema is registered")

    local player = {id = 90071992547409, name = "勇者 Alice", items = {}, scores = {}, vip = true, x = 1.25, y = -0.5}
    for i = 1, 20 do player.items[i] = {id = i, kind = i % 2 == 0 and "SHIELD" or "SWORD", count = i} end
    for i = 1, 30 do player.scores[i] = i * 1000 - 15000 end
    local bytes = protobuf.encode("game.Player", player)
    local back = protobuf.decode("game.Player", bytes)
    check(back and back.name == "勇者 Alice" and back.id == 90071992547409 and back.vip == true, "player decodes")
    check(back.x == 1.25 and back.y == -0.5 and #back.scores == 30 and back.scores[30] == 15000, "numbers decode")
    check(#back.items == 20 and back.items[20].kind == "SHIELD" and back.items[1].count == 1, "items decode")
    check(protobuf.decode("game.Item", protobuf.encode("game.Item", {id = 3})).count == 1, "defaults apply")
    check(protobuf.unpack("game.Player name", protobuf.pack("game.Player id name", 7, "p")) == "p", "patterns")
    local ok, err = protobuf.decode("game.Player", "\10\5ab")
    check(ok == false and err == "decode context error", "truncated bytes are reported: " .. tostring(err))
    local m = protobuf.rmessage("game.Player", bytes)
    check(protobuf.c._rmessage_size(m, "items") == 20, "message objects read the record")
end

function Start()
    run()
    print("test game passed")
    Engine.Application.Quit(0)
end
