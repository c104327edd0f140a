-- On the android kind the player stands in for the host activity: its SDK answers come
-- back later, as the message callToGame for the object "Driver", and reach callToGame.
local answers = {}
local asked = false

local function check(ok, what)
    if not ok then
        print("check failed: " .. what)
        Engine.Application.Quit(1)
    end
    return ok
end

function callToGame(json)
    answers[#answers + 1] = json
end

function Start(driverObject)
    local sdk = driverObject:GetComponent(LuaFramework.SDKManager)
    check(sdk:ucall(4, "") == "1.0.0", "the version comes back at once")
    check(sdk:ucall(201, "d") == "", "code 201 answers with an empty text")
    check(#answers == 0, "the callback is not delivered before ucall returns")
    asked = true
end

local waited = 0

function gameTick()
    if not asked then return end
    waited = waited + 1
    if #answers == 0 then
        check(waited < 5, "the answer arrived within a few frames")
        return
    end
    check(answers[1] == '{"code":"201","data":"d,d"}', "the callback text, not " .. answers[1])
    check(#answers == 1, "one answer")
    print("test game passed")
    Engine.Application.Quit(0)
end
