-- Contacts of the physics world reach Lua through Game.Scene.ColliderTrigger in the real
-- player: a character controller walks into a trigger (and on into a wall), and a falling
-- rigidbody hits a crate.
local function check(ok, what)
    if not ok then
        print("check failed: " .. what)
        Engine.Application.Quit(1)
    end
end

local V = Engine.Vector3.New
local frames = 0
local heard = {}  -- what the handlers reported, by kind
local walker

local function box(name, position, size, trigger)
    local go = Engine.GameObject.New(name)
    go.transform.position = position
    local collider = go:AddComponent(Engine.BoxCollider)
    collider.size = size
    collider.isTrigger = trigger or false
    return go
end

function Start(driverObject)
    box("Ground", V(0, -0.5, 0), V(40, 1, 40))

    -- The zone reports who walks in; the walker reports what it runs into.
    local zone = box("Zone", V(3, 1, 0), V(1, 2, 3), true)
    local zoneTrigger = zone:AddComponent(Game.Scene.ColliderTrigger)
    zoneTrigger.onTriggerEnter = function(other)
        heard.zoneEnter = other.gameObject.name
        heard.zoneEnterFrame = frames
    end
    zoneTrigger.onTriggerExit = function(other) heard.zoneExit = other.gameObject.name end
    zone:AddComponent(Game.Scene.SceneData).objType = 7
    box("Wall", V(8, 1, 0), V(1, 4, 4))

    local player = Engine.GameObject.New("Player")
    player.transform.position = V(0, 1.1, 0)
    walker = player:AddComponent(Engine.CharacterController)
    local playerTrigger = player:AddComponent(Game.Scene.ColliderTrigger)
    playerTrigger.onTriggerEnter = function(other)
        local data = other:GetComponent(Game.Scene.SceneData)
        heard.playerEnter = other.gameObject.name .. " " .. tostring(data and data.objType)
    end
    playerTrigger.onControllerColliderHit = function(hit)
        if hit.gameObject.name == "Wall" then heard.wallHit = hit.normal.x end
    end

    -- The ball falls onto the crate.
    box("Crate", V(-5, 0.5, 0), V(1, 1, 1))
    local ball = Engine.GameObject.New("Ball")
    ball.transform.position = V(-5, 4, 0)
    ball:AddComponent(Engine.SphereCollider).radius = 0.25
    ball:AddComponent(Engine.Rigidbody).mass = 2
    local ballTrigger = ball:AddComponent(Game.Scene.ColliderTrigger)
    ballTrigger.onCollisionEnter = function(collision)
        heard.ballHit = collision.gameObject.name
        heard.ballSpeed = collision.relativeVelocity.magnitude
    end
end

function gameTick(deltaTime)
    frames = frames + 1
    walker:Move(V(4 * deltaTime, -0.05, 0))  -- four metres a second, pressed to the ground
    if frames < 90 then return end
    check(heard.zoneEnter == "Player", "the zone hears the player walk in: " .. tostring(heard.zoneEnter))
    check(heard.playerEnter == "Zone 7", "the player hears the zone and reads its scene data: " .. tostring(heard.playerEnter))
    check(heard.zoneEnterFrame and heard.zoneEnterFrame > 10, "the player walks some way before it enters")
    check(heard.zoneExit == "Player", "the player walks out of the zone")
    check(heard.wallHit and heard.wallHit < -0.9, "the player runs into the wall's face")
    check(walker.transform.position.x < 7.5, "the wall stops the player")
    check(heard.ballHit == "Crate", "the falling ball hits the crate: " .. tostring(heard.ballHit))
    check(heard.ballSpeed and heard.ballSpeed > 5, "the ball hits at the speed of its fall")
    print("test game passed")
    Engine.Application.Quit(0)
end
