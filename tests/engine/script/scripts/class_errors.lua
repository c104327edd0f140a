-- Every error names the class, the member and what was expected.
local Counter = Test.Deep.Counter
local c = Counter.New(1)

expectError("Test.Deep.Counter.add: argument 1 expected integer, got string", c.add, c, "x")
expectError("Test.Deep.Counter.add: argument 1 expected integer, got no value", c.add, c)
expectError("Test.Deep.Counter.add: expected 1 argument, got 2", c.add, c, 1, 2)
expectError("Test.Deep.Counter.add: expected Test.Deep.Counter as self, got nil (call methods with ':')",
            c.add, nil, 1)
expectError("expected Test.Deep.Counter as self, got number", function() return c.add(5, 1) end)
expectError("Test.Deep.Counter.pick: no overload takes (boolean)", c.pick, c, true)
expectError("Test.Deep.Counter.Random: no overload takes (string, number)", Counter.Random, "a", 1)

expectError("Test.Deep.Counter.value: expected integer, got string", function() c.value = "x" end)
expectError("Test.Deep.Counter.serial: cannot write a read-only member", function() c.serial = 1 end)
expectError("Test.Deep.Counter has no member 'nothing' to write", function() c.nothing = 1 end)
expectError("Test.Deep.Counter.version: cannot write a read-only member", function() Counter.version = "2" end)
expectError("Test.Deep.Counter.LIMIT: cannot replace a registered member", function() Counter.LIMIT = 1 end)
expectError("Test.Deep.Counter.New: cannot replace a registered member", function() Counter.New = print end)
expectError("Test.Deep.Counter.get: cannot replace a registered member", function() Counter.get = print end)

-- A foreign userdata is not taken for one of ours.
expectError("expected Test.Deep.Counter as self, got userdata", c.get, io.stdout)
expectError("Probe.hit: expected Probe as self, got Special", function() return Probe.hit(Special.New()) end)

-- Errors point at the script line that caused them, not into the layer.
local here = debug.getinfo(1, "S").short_src
for _, f in ipairs({function() c.nothing = 1 end, function() c.value = "x" end, function() c:add("x") end,
                    function() return c.serial + Counter.Random("a") end}) do
    local ok, message = pcall(f)
    assert(not ok and string.find(message, here, 1, true) == 1, message)
end
