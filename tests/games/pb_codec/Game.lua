-- The game's protocol code: require "pb" through the player, load the descriptor set shipped
-- in the data folder, encode and decode a message, and send one through `shelldev tcp --echo`
-- to decode what comes back.
local function check(ok, what)
    if not ok then
        print("check failed: " .. what)
        Engine.Application.Quit(1)
    end
    return ok
end

local sock, answer, deadline, pending
local function exchange(pb, bytes)
    local address = os.getenv("SHELL_GAME_SERVER")
    if not check(address ~= nil, "the harness names a server") then return end
    local host, port = address:match("^(.+):(%d+)$")
    local S = GameLib.socket
    local hub = GameLib.hostLua.HostLuaDelegate.initstance
    hub:setLuaToCSSocketStatusCallBack(function(status)
        if status == S.SocketStatus.Success then sock:send(bytes) end
    end)
    hub:setLuaToCSSocketReciveCallBack(function(body) answer = pb.decode("game.Login", body) end)
    sock = S.SocketNative.New()
    sock:connect(host, tonumber(port))
    deadline = os.time() + 20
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
    -- From the first tick on rather than now: a quick enough echo would otherwise end the game
    -- in the frame it starts, before the harness's verdict script is there.
    pending = function() exchange(pb, bytes) end
end

function gameTick()
    if pending then
        local run = pending
        pending = nil
        run()
        return
    end
    if not sock then return end
    sock:handlerRecivePack()
    if answer then
        check(answer.uid == "#9007199254740993" and answer.nick == "勇者" and answer.stats.hp == 10,
              "the echoed message decodes to what was sent")
        sock:close()
        print("test game passed")
        Engine.Application.Quit(0)
    elseif os.time() > deadline then
        check(false, "no echo in time")
    end
end
