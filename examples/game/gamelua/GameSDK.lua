-- Asks the platform SDK for what the game shows, and logs its JSON answers.
local Util = LuaFramework.Util

GameSDK = {}

function GameSDK.init(driverObject)
    GameSDK.sdk = driverObject:GetComponent(LuaFramework.SDKManager)
    GameSDK.title = GameSDK.sdk:ucall(2, "") or ""
    GameSDK.version = GameSDK.sdk:ucall(4, "") or ""
    GameSDK.device = GameSDK.sdk:ucall(9, "") or ""
    Util.Log(string.format("Game: SDK says title=%s version=%s device=%s", GameSDK.title, GameSDK.version,
        GameSDK.device))
    GameSDK.sdk:ucall(2000, "")  -- answers later through callToGame
end

function callToGame(json)
    local answer = require("cjson").decode(json)
    Util.Log("Game: SDK answered code " .. answer.code .. " with " .. answer.data)
end
