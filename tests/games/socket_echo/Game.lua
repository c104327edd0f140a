-- Through a real `shelldev tcp --echo --close-after 2`: connect, send three login bodies built
-- with ByteArray, parse the two echoes the server sends before it closes, and see Success and
-- then Closed, once each.
local S = GameLib.socket

local function check(ok, what)
    if not ok then
        print("check failed: " .. what)
        Engine.Application.Quit(1)
    end
end

local function body(name, number)
    local b = S.ByteArray.New()
    b:writeString(name)
    b:writeInt(number)
    b:writeByte(0) -- a zero byte inside survives the trip
    return b:getSendBytes()
end

local function parse(bytes)
    local b = S.ByteArray.New()
    b:loadBytes(bytes, 0)
    return b:readString() .. "#" .. b:readInt() .. "#" .. b:readByte()
end

local statuses, answers = {}, {}
local sock, server
local deadline

function Start(driverObject)
    local address = os.getenv("SHELL_GAME_SERVER")
    check(address ~= nil, "the harness names a server")
    local host, port = address:match("^(.+):(%d+)$")
    local hub = GameLib.hostLua.HostLuaDelegate.initstance
    hub:setLuaToCSSocketStatusCallBack(function(status)
        statuses[#statuses + 1] = status
        if status == S.SocketStatus.Success then
            check(sock.isConnect, "connected at Success")
            for i = 1, 3 do sock:send(body("player" .. i, i)) end
        end
    end)
    hub:setLuaToCSSocketReciveCallBack(function(bytes) answers[#answers + 1] = parse(bytes) end)
    sock = S.SocketNative.New()
    server = {host, tonumber(port)}
end

function gameTick()
    -- Connecting from the first tick rather than in Start: a quick enough echo would otherwise
    -- end the game in the frame it starts, before the harness's verdict script is there.
    if not deadline then
        sock:connect(server[1], server[2])
        deadline = os.time() + 20
        return
    end
    sock:handlerRecivePack()
    if statuses[#statuses] == S.SocketStatus.Closed then
        check(table.concat(statuses, ",") == "1,4", "Success, then Closed: " .. table.concat(statuses, ","))
        check(table.concat(answers, ",") == "player1#1#0,player2#2#0", "the echoes: " .. table.concat(answers, ","))
        check(not sock.isConnect, "not connected once closed")
        print("test game passed")
        Engine.Application.Quit(0)
    elseif os.time() > deadline then
        check(false, "no Closed in time; statuses " .. table.concat(statuses, ","))
    end
end
