-- "Start" gets the Driver object, gameTick gets every frame's delta time, and the
-- runtime manager's calls behave as scripts rely on.
local function check(ok, what)
    if not ok then
        print("check failed: " .. what)
        Engine.Application.Quit(1)
    end
end

local ticks = 0

function Start(driverObject)
    check(driverObject.name == "Driver", "Start receives the Driver object")
    check(driverObject:GetComponent(Driver) ~= nil, "the Driver object carries Driver")
    local manager = LuaFramework.LuaManager.instance
    check(manager:CallFunction("noSuchFunction", {}) == nil, "CallFunction of a missing function returns empty")
    local ok, message = pcall(function() manager:LuaDoString("x = = 1") end)
    check(not ok and string.find(tostring(message), "LuaState", 1, true), "LuaDoString errors name LuaState")
end

function gameTick(deltaTime)
    ticks = ticks + 1
    check(deltaTime == Engine.Time.deltaTime, "gameTick receives the frame's delta time")
    if ticks > 2 then check(math.abs(deltaTime - 1 / 30) < 1e-5, "30 frames per second once booted") end
    if ticks == 10 then
        print("test game passed")
        Engine.Application.Quit(0)
    end
end
