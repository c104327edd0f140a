-- The game's one scene: a canvas with a square that a Lua table drives back and
-- forth through LuaBehaviour.
local UI = Engine.UI

GameScene = {}

local Square = {}
Square.__index = Square

function Square:Awake() self.direction = 1 end

function Square:Update()
    local rt = self.rect
    local p = rt.anchoredPosition
    local limit = 400
    local x = p.x + self.direction * GameConfig.squareSpeed * Engine.Time.deltaTime
    if x > limit or x < -limit then self.direction = -self.direction end
    rt.anchoredPosition = Engine.Vector2.New(x, p.y)
end

function Square:__destroy__() LuaFramework.Util.Log("Game: square gone") end

function GameScene.build()
    local canvasObject = Engine.GameObject.NewUI("GameCanvas")
    canvasObject:AddComponent(UI.Canvas)
    local background = Engine.GameObject.NewUI("Background")
    background.transform:SetParent(canvasObject.transform, false)
    local bgRect = background:GetComponent(Engine.RectTransform)
    bgRect.anchorMin = Engine.Vector2.New(0, 0)
    bgRect.anchorMax = Engine.Vector2.New(1, 1)
    bgRect.sizeDelta = Engine.Vector2.New(0, 0)
    -- Light, so that the black frame-rate overlay reads on it.
    background:AddComponent(UI.Image).color = Engine.Color.New(0.86, 0.91, 0.96, 1)

    local square = Engine.GameObject.NewUI("Square")
    square.transform:SetParent(canvasObject.transform, false)
    local rect = square:GetComponent(Engine.RectTransform)
    rect.sizeDelta = Engine.Vector2.New(GameConfig.squareSize, GameConfig.squareSize)
    square:AddComponent(UI.Image).color = Engine.Color.New(0.98, 0.62, 0.04, 1)
    LuaFramework.LuaBehaviour.Create(square, setmetatable({ rect = rect }, Square))
    GameScene.square = square

    -- The server light: grey while connecting, green once the server answered, red without one.
    local light = Engine.GameObject.NewUI("ServerLight")
    light.transform:SetParent(canvasObject.transform, false)
    local lightRect = light:GetComponent(Engine.RectTransform)
    lightRect.anchorMin = Engine.Vector2.New(1, 1)
    lightRect.anchorMax = Engine.Vector2.New(1, 1)
    lightRect.anchoredPosition = Engine.Vector2.New(-60, -60)
    lightRect.sizeDelta = Engine.Vector2.New(60, 60)
    GameScene.light = light:AddComponent(UI.Image)
    GameScene.light.color = Engine.Color.New(0.6, 0.6, 0.6, 1)
end
