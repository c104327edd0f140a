-- The engine's classes under Engine, as game scripts use them.
local GameObject, Vector3 = Engine.GameObject, Engine.Vector3

-- Vectors are values: reads are copies, arithmetic and equality by value.
local v = Vector3.New(1, 2, 3)
assert(v.x == 1 and v.y == 2 and v.z == 3)
assert(v + Vector3.one == Vector3.New(2, 3, 4))
assert((v * 2).z == 6 and (-v).x == -1)
assert(Vector3.Dot(v, Vector3.one) == 6)
assert(tostring(Vector3.zero) == "(0.00, 0.00, 0.00)")
local zero = Vector3.zero
zero.x = 5
assert(Vector3.zero.x == 0, "a constant cannot be changed through a copy")
assert(Engine.Color.New(1, 0, 0).a == 1 and Engine.Color.white == Engine.Color.New(1, 1, 1, 1))

-- Scene objects: create, find, transforms, hierarchy.
local root = GameObject.New("Root")
local child = GameObject.New("Child")
child.transform:SetParent(root.transform)
assert(rawequal(child.transform.parent, root.transform))
assert(root.transform.childCount == 1 and rawequal(root.transform:GetChild(0), child.transform))
assert(rawequal(root.transform:Find("Child"), child.transform))
assert(rawequal(GameObject.Find("Child"), child))
child.transform.localPosition = Vector3.New(1, 0, 0)
root.transform.position = Vector3.New(10, 0, 0)
assert(child.transform.position == Vector3.New(11, 0, 0), tostring(child.transform.position))
assert(rawequal(child.transform.gameObject, child))

-- Components by class.
local t = child:GetComponent(Engine.Transform)
assert(rawequal(t, child.transform))
assert(child:GetComponent(Engine.Behaviour) == nil)
local ok, message = pcall(child.AddComponent, child, Engine.Transform)
assert(not ok and string.find(message, "Engine.Transform cannot be added by scripts", 1, true), message)

-- Active state and destruction.
root:SetActive(false)
assert(root.activeSelf == false and child.activeInHierarchy == false)
assert(GameObject.Find("Child") == nil)
Engine.Object.Destroy(child)
ok, message = pcall(function() return child.name end)
assert(not ok and string.find(message, "destroyed", 1, true), message)

-- Application facts, time, screen, log.
assert(Engine.Application.platform == "desktop")
assert(type(Engine.Time.deltaTime) == "number" and Engine.Time.frameCount >= 0)
assert(Engine.Screen.width == 1920 and Engine.Screen.height == 1080)
Engine.Application.targetFrameRate = 30
assert(Engine.Application.targetFrameRate == 30)
ok, message = pcall(function() Engine.Screen.width = 3 end)
assert(not ok and string.find(message, "Engine.Screen.width: cannot write a read-only member", 1, true), message)
Engine.Debug.Log("hello from lua")
