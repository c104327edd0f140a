-- The loading view of this game carries an ActionEvetDispatcher on "loadingView" (its
-- scene data names it): an "ActionEvent" message sent to that object reaches the hub's
-- action channel, in the running game.
local received = {}

local function check(ok, what)
    if not ok then
        print("check failed: " .. what)
        Engine.Application.Quit(1)
    end
    return ok
end

function Start()
    local hub = GameLib.hostLua.HostLuaDelegate.initstance
    hub:setLuaToCSActionEventCallBack(function(text) received[#received + 1] = text end)
    local view = Engine.GameObject.Find("loadingView")
    if not check(view ~= nil, "the loading view is there") then return end
    local receivers = view:SendMessage("ActionEvent", "door opened")
    check(receivers == 1, "one receiver, not " .. tostring(receivers))
    check(received[1] == "door opened", "the action channel got " .. tostring(received[1]))
    check(Engine.GameObject.Find("LoadingCanvas"):SendMessage("ActionEvent", "elsewhere") == 0,
        "an object without the dispatcher does not forward")
    check(#received == 1, "nothing else arrived")
end

function gameTick()
    -- A message a frame later, from the frame loop, arrives the same way.
    if #received == 1 then
        Engine.GameObject.Find("loadingView"):SendMessage("ActionEvent", "next frame")
        if check(received[2] == "next frame", "the second message arrived") then
            print("test game passed")
            Engine.Application.Quit(0)
        end
    end
end
