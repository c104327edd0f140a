-- The hub's channels: the game counts what reaches it and logs a pause; and the game's
-- connection to its server (a phone ships only the seven start-up files, so it lives here).
local Util = LuaFramework.Util

GameInit = { ticks = 0, lateTicks = 0, physicsSteps = 0 }

function GameInit.registerHubCallbacks()
    local hub = GameLib.hostLua.HostLuaDelegate.initstance
    hub:setLuaToCSTickCallBack(function(dt) GameInit.ticks = GameInit.ticks + 1 end)
    hub:setLuaToCSLateCallBack(function(dt) GameInit.lateTicks = GameInit.lateTicks + 1 end)
    hub:setLuaToCSFixedCallBack(function(step) GameInit.physicsSteps = GameInit.physicsSteps + 1 end)
    hub:setLuaToCSAppPauseCallBack(function(paused)
        Util.Log(paused and "Game: paused" or "Game: resumed")
    end)
    hub:setLuaToCSActionEventCallBack(function(text) Util.Log("Game: action " .. text) end)
end

-- The connection to the game server. The address comes from the environment variable
-- SHELL_GAME_SERVER ("host:port", for instance a `shelldev tcp --echo` started by hand);
-- without it the game tries 127.0.0.1:7650. It logs in with a small body, shows the answer,
-- and closes; when no server answers it shows Failed and plays on offline.
local Socket = GameLib.socket

GameNet = { defaultServer = "127.0.0.1:7650", answer = nil }

local statusNames = { [1] = "Success", [2] = "Failed", [3] = "Linking", [4] = "Closed" }

-- The login body: the player's name, then the protocol version.
function GameNet.loginBody(name, version)
    local body = Socket.ByteArray.New()
    body:writeString(name)
    body:writeInt(version)
    return body:getSendBytes()
end

function GameNet.parseLogin(bytes)
    local body = Socket.ByteArray.New()
    body:loadBytes(bytes, 0)
    return body:readString(), body:readInt()
end

local function show(r, g, b)
    if GameNet.light then GameNet.light.color = Engine.Color.New(r, g, b, 1) end
end

function GameNet.start(light)
    GameNet.light = light
    local address = os.getenv("SHELL_GAME_SERVER")
    if not address or address == "" then address = GameNet.defaultServer end
    local host, port = address:match("^(.+):(%d+)$")
    if not host then
        Util.LogWarning("Game: SHELL_GAME_SERVER is not host:port: " .. address)
        return
    end
    local hub = GameLib.hostLua.HostLuaDelegate.initstance
    hub:setLuaToCSSocketStatusCallBack(GameNet.onStatus)
    hub:setLuaToCSSocketReciveCallBack(GameNet.onBody)
    GameNet.socket = Socket.SocketNative.New()
    show(0.6, 0.6, 0.6)
    Util.Log("Game: connecting to " .. address)
    GameNet.socket:connect(host, tonumber(port))
end

function GameNet.onStatus(status)
    Util.Log("Game: server status " .. (statusNames[status] or tostring(status)))
    if status == Socket.SocketStatus.Success then
        GameNet.socket:send(GameNet.loginBody("player1", 1))
    elseif status == Socket.SocketStatus.Failed then
        show(0.85, 0.2, 0.2)
        Util.Log("Game: no server; playing offline")
    end
end

function GameNet.onBody(bytes)
    local name, version = GameNet.parseLogin(bytes)
    GameNet.answer = name .. " " .. version
    Util.Log("Game: server answered " .. GameNet.answer)
    show(0.2, 0.75, 0.3)
    GameNet.socket:close()
end

function GameNet.tick()
    if GameNet.socket then GameNet.socket:handlerRecivePack() end
end
