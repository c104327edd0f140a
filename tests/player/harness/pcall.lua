-- Test.pcall is a protected call whose function may wait, on PUC Lua as on LuaJIT: the waits
-- inside take their frames, the results or the error come back as pcall gives them.
local Test, Input = Engine.Test, Engine.Input

local before = Test.frame
local results = { n = 0 }
local function keep(...) results = { n = select("#", ...), ... } end
keep(Test.pcall(function(a, b)
    Test.frames(3)
    return b, nil, a
end, "first", "second"))
Test.check("a wait inside takes its frames", Test.frame - before == 3, tostring(Test.frame - before))
Test.check("every result comes back, nils too", results.n == 4 and results[1] == true and results[2] == "second"
    and results[3] == nil and results[4] == "first", tostring(results.n))

before = Test.frame
local ok, err = Test.pcall(function()
    Test.frames(2)
    error("broken after waiting")
end)
Test.check("an error after a wait gives false and the message", ok == false
    and tostring(err):find("pcall.lua:%d+: broken after waiting") ~= nil and Test.frame - before == 2, tostring(err))

ok, err = Test.pcall(error, { code = 7 })
Test.check("a C function, and an error value that is not a string", ok == false and type(err) == "table"
    and err.code == 7)
ok, err = Test.pcall(nil)
Test.check("a value that cannot be called is an error", ok == false and type(err) == "string", tostring(err))

local met
ok, met = Test.pcall(Test.waitUntil, function() return false end, 4)
Test.check("waitUntil's answer passes through", ok == true and met == false)

before = Test.frame
ok, err = Test.pcall(function()
    Test.click(12, 34)
    local inner, message = Test.pcall(function()
        coroutine.yield()
        Test.keyDown(97)
        error("inner", 0)
    end)
    return inner == false and message == "inner" and Input.GetKeyDown(97)
end)
Test.check("input, plain yields and nested calls wait as outside", ok == true and err == true
    and Test.frame - before == 4, tostring(Test.frame - before))
Test.keyUp(97)
