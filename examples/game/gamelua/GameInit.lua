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

-- Extra resources from a resource server. The base URL comes from the environment variable
-- SHELL_RES_SERVER (for instance "http://127.0.0.1:40123/" of a `shelldev http` serving
-- build/default/data/game-server); without it the game plays with what it ships. At start it
-- downloads a zip of extra Lua files and an encrypted asset package, both with the length
-- trailer, fills a progress bar from the downloads' byte counts, runs the extra Lua once the zip
-- is unpacked, and shows the package's banner once it is opened through Encrypt.
GameRes = { zipName = "extra.zip", packageName = "pictures.u", decryptionName = "vardenholm", loads = {} }

function GameRes.start(manager)
    local server = os.getenv("SHELL_RES_SERVER")
    if not server or server == "" then return false end
    if not server:match("/$") then server = server .. "/" end
    if not manager then
        Util.LogWarning("Game: no download manager; playing with what the game ships")
        return false
    end
    GameRes.manager = manager
    GameRes.pending = 2
    Util.Log("Game: fetching resources from " .. server)
    -- Nothing has arrived yet; a fast server may have sent everything by the first tick.
    GameRes.reported = 0
    Util.Log("Game: downloads at 0%")
    GameRes.loads = {
        manager:DownloadFileThread(server .. GameRes.zipName .. "?trailer=1", GameRes.zipName, GameRes.onZip, "zip", true),
        manager:DownloadFileThread(server .. GameRes.packageName .. "?trailer=1", GameRes.packageName,
            GameRes.onPackage, "package", true),
    }
    return true
end

-- The share of all bytes received, once every download knows its size; 0 before.
function GameRes.progress()
    local has, total = 0, 0
    for _, load in ipairs(GameRes.loads) do
        if load.totalBytes <= 0 then return 0 end
        has, total = has + load.hasDownloadBytes, total + load.totalBytes
    end
    return total > 0 and has / total or 0
end

function GameRes.tick()
    if not GameRes.manager then return end
    local share = GameRes.progress()
    GameScene.showProgress(share)
    local quarter = math.floor(share * 4)
    if quarter > GameRes.reported then
        GameRes.reported = quarter
        Util.Log(string.format("Game: downloads at %d%%", quarter * 25))
    end
end

local function failed(what, state)
    Util.LogWarning("Game: " .. what .. " failed with state " .. state .. "; playing without it")
    GameRes.pending = GameRes.pending - 1
end

function GameRes.onZip(target, state, size, localPath)
    if state ~= 1 then return failed("the extra Lua download", state) end
    GameRes.pending = GameRes.pending - 1
    dofile(GameRes.manager:getUncompressPath() .. "extra/GameExtra.lua")
    Util.Log("Game: extra Lua loaded: " .. GameExtra.motto())
end

function GameRes.onPackage(target, state, size, localPath)
    if state ~= 1 then return failed("the picture package download", state) end
    GameRes.pending = GameRes.pending - 1
    local encrypt = GameLib.encrypt.Encrypt.New()
    encrypt:SetEncryptResKey(GameRes.decryptionName)
    local stream = encrypt:EncryptResByPath(localPath)
    if not stream then return Util.LogWarning("Game: the picture package cannot be opened") end
    local package, err = Engine.AssetPackage.LoadFromStream(stream)
    if not package then return Util.LogWarning("Game: the picture package does not load: " .. err) end
    GameRes.package = package
    local banner = package:LoadSprite("banner")
    GameScene.showPicture(banner)
    Util.Log(string.format("Game: showing banner %dx%d from %s: %s", banner.texture.width, banner.texture.height,
        GameRes.packageName, package:LoadText("caption")))
end
