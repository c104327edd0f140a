-- A gameTick that raises every frame is logged each time and called again.
local calls = 0

function Start() end

function gameTick()
    calls = calls + 1
    error("tick failed on purpose")
end

local frames = 0
Looper.frame:add(function()
    frames = frames + 1
    if frames == 6 then
        if calls >= 5 then
            print("test game passed")
            Engine.Application.Quit(0)
        else
            print("check failed: gameTick was called " .. calls .. " times in " .. frames .. " frames")
            Engine.Application.Quit(1)
        end
    end
end)
