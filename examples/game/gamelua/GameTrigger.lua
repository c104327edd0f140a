-- A gate in the scene that tells the game when the player walks into it and out again. The
-- player walks to and fro on its own; the arrow keys take over and walk it by hand.
local Util = LuaFramework.Util
local V = Engine.Vector3.New
local Scene = Game.Scene

GameTrigger = { entered = 0 }

local keys = { right = 275, left = 276, up = 273, down = 274 }
local speed = 3     -- metres a second
local turnAt = 6    -- the walk's ends, either side of the start

local Walker = {}
Walker.__index = Walker

local function held(code) return Engine.Input.GetKey(code) end

function Walker:Update()
    local x, z = 0, 0
    if held(keys.right) then x = x + 1 end
    if held(keys.left) then x = x - 1 end
    if held(keys.up) then z = z + 1 end
    if held(keys.down) then z = z - 1 end
    if x ~= 0 or z ~= 0 then self.byHand = true end
    if not self.byHand then
        local at = self.controller.transform.position.x
        if at > turnAt then self.direction = -1 elseif at < -turnAt then self.direction = 1 end
        x = self.direction
    end
    local step = speed * Engine.Time.deltaTime
    -- Pressed to the ground a little, as gravity would.
    self.controller:Move(V(x * step, -0.1, z * step))
end

local function box(name, position, size)
    local go = Engine.GameObject.New(name)
    go.transform.position = position
    local collider = go:AddComponent(Engine.BoxCollider)
    collider.size = size
    return go, collider
end

function GameTrigger.build()
    box("TriggerGround", V(0, -0.5, 0), V(20, 1, 8))

    local gate, gateCollider = box("Gate", V(3, 1, 0), V(1, 2, 4))
    gateCollider.isTrigger = true
    local data = gate:AddComponent(Scene.SceneData)
    data.objType = 3
    data.objId = 1001
    local trigger = gate:AddComponent(Scene.ColliderTrigger)
    trigger.onTriggerEnter = function(other)
        GameTrigger.entered = GameTrigger.entered + 1
        Util.Log(string.format("Game: %s walked into the gate (type %d, id %d)", other.gameObject.name, data.objType,
            data.objId))
    end
    trigger.onTriggerExit = function(other)
        if other then Util.Log("Game: " .. other.gameObject.name .. " left the gate") end
    end

    local player = Engine.GameObject.New("Player")
    player.transform.position = V(0, 1.1, 0)
    local controller = player:AddComponent(Engine.CharacterController)
    LuaFramework.LuaBehaviour.Create(player, setmetatable({ controller = controller, direction = 1 }, Walker))
end
