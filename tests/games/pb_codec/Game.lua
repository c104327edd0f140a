-- The game's protocol code: require "pb" through the player, load the descriptor set shipped
-- in the data folder, and encode and decode a message.
local function check(ok, what)
    if not ok then
        print("check failed: " .. what)
        Engine.Application.Quit(1)
    end
    return ok
end

function Start(driverObject)
    local pb = require "pb"
    local path = Engine.Application.streamingAssetsPath .. "/pb/game.pb"
    local file = io.open(path, "rb")
    if not check(file ~= nil, "the descriptor set is shipped at " .. path) then return end
    local set = file:read("*a")
    file:close()
    if not check(pb.load(set), "pb.load reads the descriptor set") then return end
    pb.option "int64_as_string"
    local bytes = pb.encode("game.Login", {uid = "#9007199254740993", nick = "勇者", items = {1, 2, 3}, stats = {hp = 10}})
    local back = pb.decode("game.Login", bytes)
    check(back.uid == "#9007199254740993", "int64 kept to the last bit")
    check(back.nick == "勇者" and #back.items == 3 and back.stats.hp == 10, "the message comes back")
    check(pb.tohex(pb.encode("game.Login", {items = {1, 2}})) == "1A 02 01 02", "packed bytes")
    local buffer = require "pb.buffer"
    check(tostring(buffer.new()):find("pb.Buffer", 1, true) ~= nil, "sub-modules are found")
end

local ticks = 0
function gameTick()
    ticks = ticks + 1
    if ticks == 3 then
        print("test game passed")
        Engine.Application.Quit(0)
    end
end
