-- The hub's channels: the game counts what reaches it and logs a pause.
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
