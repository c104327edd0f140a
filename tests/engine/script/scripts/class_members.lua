-- Registration and members as scripts see them.
local Counter = Test.Deep.Counter
assert(type(Test) == "table" and type(Test.Deep) == "table", "namespace tables")
assert(tostring(Counter) == "class Test.Deep.Counter")

local c = Counter.New(3)
assert(c:get() == 3)
c:add(4)
assert(c.value == 7 and c:get() == 7)
c.value = 10
assert(c:get() == 10)
assert(c.label == "counter")
c.label = "renamed"
assert(c.label == "renamed")
assert(c.serial == 7)
assert(c.doubled == 20)
c.doubled = 8
assert(c.value == 4)
assert(c:plus(1) == 5, "a lambda as a method")
assert(c.missing == nil, "unknown members read as nil")

-- Instance methods are also reachable on the class table.
assert(Counter.get(c) == 4)

-- Overloads by count and kinds.
assert(c:pick(5) == "int 5")
assert(c:pick("a") == "text a")
assert(c:pick(1, 2) == "pair 3")
assert(Counter.Random(1, 2) == 3)
assert(Counter.Random(1.5, 2.5) == 2)

-- Statics, constants.
assert(Counter.platform() == "desktop")
assert(Counter.LIMIT == 30 and Counter.ByteMode == false)
assert(Counter.version == "1.0")
assert(Counter.instances == 0)
Counter.instances = 5
assert(Counter.instances == 5)
Counter.scriptAdded = "ok"  -- scripts may extend a class table
assert(Counter.scriptAdded == "ok")

-- Bases: members of the base, and a derived object where the base is expected.
local s = Special.New()
s:add(3)
s:twice()
assert(s:get() == 6 and s.value == 6 and s.doubled == 12)
assert(Counter.get(s) == 6)
assert(Special.platform() == "desktop", "base statics through the class table")
assert(string.find(tostring(s), "Special: ", 1, true) == 1)
assert(rawequal(s:self(), s), "a base-typed push of the same object is the same value")

-- Components are not made with New.
assert(Probe.New == nil)
