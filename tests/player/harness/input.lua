-- The harness feeds input as the window does, between two frames: one step a frame, the first
-- at once; the script resumes after the frame that saw the last one.
local Test, Input = Engine.Test, Engine.Input

local start = Test.frame
Test.frames(3)
Test.check("frames waits that many frames", Test.frame - start == 3, tostring(Test.frame - start))

Test.keyDown(97)
Test.check("keyDown: the key is down and held", Input.GetKeyDown(97) and Input.GetKey(97))
Test.keyUp(97)
Test.check("keyUp: the key is up and no longer held", Input.GetKeyUp(97) and not Input.GetKey(97))
Test.key(13)
Test.check("key: pressed in one frame, released in the next", Input.GetKeyUp(13) and not Input.GetKeyDown(13))

Test.pointerDown(10, 20)
local p = Input.mousePosition
Test.check("pointerDown: the button goes down where the pointer is",
    Input.GetMouseButtonDown(0) and p.x == 10 and p.y == 20, p.x .. "," .. p.y)
Test.pointerMove(30, 40)
p = Input.mousePosition
Test.check("pointerMove: the pointer moves, the button stays held",
    Input.GetMouseButton(0) and p.x == 30 and p.y == 40, p.x .. "," .. p.y)
Test.pointerUp(30, 40)
Test.check("pointerUp: the button comes up", Input.GetMouseButtonUp(0) and not Input.GetMouseButton(0))

local before = Test.frame
Test.drag(0, 0, 100, 50, 4)
p = Input.mousePosition
Test.check("drag: down, four moves and up, one frame each", Test.frame - before == 6 and Input.GetMouseButtonUp(0)
    and p.x == 100 and p.y == 50, (Test.frame - before) .. " frames, at " .. p.x .. "," .. p.y)

before = Test.frame
Test.click(5, 6, 1)
Test.check("click: the right button went down and up in two frames", Input.GetMouseButtonUp(1) and Test.frame - before == 2)

Test.typeText("hé")
Test.check("typeText: the text of that frame", Input.inputString == "hé", Input.inputString)

before = Test.frame
local met = Test.waitUntil(function() return false end, 7)
Test.check("waitUntil gives up after its bound", met == false and Test.frame - before == 7, tostring(Test.frame - before))
local target = Test.frame + 2
Test.check("waitUntil returns once the condition holds", Test.waitUntil(function() return Test.frame >= target end, 50)
    and Test.frame == target)

LuaFramework.Util.Log("harness marker line")
Test.frames(1)
local seen = false
for _, line in ipairs(Test.log()) do seen = seen or line:find("harness marker line", 1, true) ~= nil end
Test.check("log holds the engine's lines", seen)
