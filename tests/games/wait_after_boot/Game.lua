-- A coroutine that waits from "Start" counts from that moment, not from the engine's
-- start: on a phone the boot has spent frames extracting the start-up files by then.
function Start()
    local started = Engine.Time.time
    coroutine.start(function()
        coroutine.wait(0.3)
        local waited = Engine.Time.time - started
        if waited >= 0.3 - 1e-6 then
            print("test game passed")
            Engine.Application.Quit(0)
        else
            print("check failed: woke after " .. waited .. " s of a 0.3 s wait")
            Engine.Application.Quit(1)
        end
    end)
end
