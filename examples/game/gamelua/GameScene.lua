-- The game's one scene: a canvas with a square that a Lua table drives back and
-- forth through LuaBehaviour.
local UI = Engine.UI

GameScene = {}

local Square = {}
Square.__index = Square

function Square:Awake() self.direction = 1 end

function Square:Update()
    if GameScene.stopped then return end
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

    GameScene.buildStopButton(canvasObject.transform)
end

-- The stop button in the top-left corner: a click (press and release over it) stops the
-- square and turns the button green.
local button = GameConfig.stopButton

function GameScene.buildStopButton(canvas)
    local object = Engine.GameObject.NewUI("StopButton")
    object.transform:SetParent(canvas, false)
    local rect = object:GetComponent(Engine.RectTransform)
    rect.anchorMin = Engine.Vector2.New(0, 1)
    rect.anchorMax = Engine.Vector2.New(0, 1)
    rect.anchoredPosition = Engine.Vector2.New(button.x, -button.y)
    rect.sizeDelta = Engine.Vector2.New(button.width, button.height)
    GameScene.stopButton = object:AddComponent(UI.Image)
    GameScene.stopButton.color = Engine.Color.New(0.15, 0.39, 0.92, 1)
end

-- The pointer counts from the top-left corner of the screen, as the button is placed.
local function overButton(position)
    return math.abs(position.x - button.x) <= button.width / 2 and math.abs(position.y - button.y) <= button.height / 2
end

local pressedOnButton = false

function GameScene.tick()
    local Input = Engine.Input
    if Input.GetMouseButtonDown(0) then pressedOnButton = overButton(Input.mousePosition) end
    if Input.GetMouseButtonUp(0) then
        if pressedOnButton and overButton(Input.mousePosition) and not GameScene.stopped then
            GameScene.stopped = true
            GameScene.stopButton.color = Engine.Color.New(0.13, 0.67, 0.27, 1)
            LuaFramework.Util.Log("Game: stop button clicked")
        end
        pressedOnButton = false
    end
end

-- A progress bar along the bottom for downloads at start, and a place for a downloaded picture.
local barWidth, barHeight = 600, 24

local function place(object, parent, anchor, position, size)
    object.transform:SetParent(parent, false)
    local rect = object:GetComponent(Engine.RectTransform)
    rect.anchorMin = anchor
    rect.anchorMax = anchor
    rect.anchoredPosition = position
    rect.sizeDelta = size
    return rect
end

function GameScene.buildProgressBar()
    local canvas = Engine.GameObject.Find("GameCanvas").transform
    local back = Engine.GameObject.NewUI("ProgressBack")
    place(back, canvas, Engine.Vector2.New(0.5, 0), Engine.Vector2.New(0, 60), Engine.Vector2.New(barWidth, barHeight))
    back:AddComponent(UI.Image).color = Engine.Color.New(0.2, 0.25, 0.33, 1)
    local fill = Engine.GameObject.NewUI("ProgressFill")
    GameScene.progressRect = place(fill, back.transform, Engine.Vector2.New(0, 0.5), Engine.Vector2.New(4, 0),
        Engine.Vector2.New(0, barHeight - 8))
    GameScene.progressRect.pivot = Engine.Vector2.New(0, 0.5)
    fill:AddComponent(UI.Image).color = Engine.Color.New(0.13, 0.67, 0.27, 1)
    GameScene.progressBar = back
end

function GameScene.showProgress(share)
    if not GameScene.progressRect then return end
    GameScene.progressRect.sizeDelta = Engine.Vector2.New((barWidth - 8) * share, barHeight - 8)
end

function GameScene.showPicture(sprite)
    local canvas = Engine.GameObject.Find("GameCanvas").transform
    local picture = Engine.GameObject.NewUI("Picture")
    place(picture, canvas, Engine.Vector2.New(0.5, 0.5), Engine.Vector2.New(-260, 20), Engine.Vector2.New(200, 200))
    local image = picture:AddComponent(UI.Image)
    image.sprite = sprite
    image.preserveAspect = true
    GameScene.picture = image
end
