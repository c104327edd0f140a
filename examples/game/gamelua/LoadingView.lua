-- Hides the shell's loading view once the game has had a moment to build its scene.
LoadingView = {}

function LoadingView.hideAfter(seconds)
    coroutine.start(function()
        coroutine.wait(seconds)
        local view = Engine.GameObject.Find("LoadingGo")
        if view then view:SetActive(false) end
        LuaFramework.Util.Log("Game: loading view hidden")
    end)
end
