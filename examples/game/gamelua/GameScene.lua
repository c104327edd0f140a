-- The game's one scene: a small 3D world under a global volume, and over it a canvas with a
-- square that a Lua table drives back and forth through LuaBehaviour.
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
    GameScene.canvas = canvasObject
    -- No background of its own: the 3D world (buildWorld below) shows behind the UI.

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

-- The stop button, placed from the top-left corner: a click (press and release over it) stops the
-- square and turns the button green.

function GameScene.buildStopButton(canvas)
    local object = Engine.GameObject.NewUI("StopButton")
    object.transform:SetParent(canvas, false)
    local rect = object:GetComponent(Engine.RectTransform)
    rect.anchorMin = Engine.Vector2.New(0, 1)
    rect.anchorMax = Engine.Vector2.New(0, 1)
    local button = GameConfig.stopButton
    rect.anchoredPosition = Engine.Vector2.New(button.x, -button.y)
    rect.sizeDelta = Engine.Vector2.New(button.width, button.height)
    GameScene.stopButton = object:AddComponent(UI.Image)
    GameScene.stopButton.color = Engine.Color.New(0.15, 0.39, 0.92, 1)
end

-- The pointer counts from the top-left corner of the screen, as the button is placed.
local function overButton(position)
    local button = GameConfig.stopButton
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

-- Puts a UI object under `parent` at `position` from its anchor, `size` big; its rect transform.
function GameScene.place(object, parent, anchor, position, size)
    object.transform:SetParent(parent, false)
    local rect = object:GetComponent(Engine.RectTransform)
    rect.anchorMin = anchor
    rect.anchorMax = anchor
    rect.anchoredPosition = position
    rect.sizeDelta = size
    return rect
end
local place = GameScene.place

-- Clicks need an event system and a raycaster on the canvas; the game may have made them already.
function GameScene.makeClickable(canvasObject)
    if not Engine.EventSystems.EventSystem.GetCurrent() then
        Engine.GameObject.New("EventSystem"):AddComponent(Engine.EventSystems.EventSystem)
    end
    if not canvasObject:GetComponent(UI.GraphicRaycaster) then canvasObject:AddComponent(UI.GraphicRaycaster) end
end

function GameScene.buildProgressBar()
    local canvas = GameScene.canvas.transform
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
    local canvas = GameScene.canvas.transform
    local picture = Engine.GameObject.NewUI("Picture")
    place(picture, canvas, Engine.Vector2.New(0.5, 0.5), Engine.Vector2.New(-260, 20), Engine.Vector2.New(200, 200))
    local image = picture:AddComponent(UI.Image)
    image.sprite = sprite
    image.preserveAspect = true
    GameScene.picture = image
end

-- ---- the 3D world behind the UI ------------------------------------------------------------
-- A camera over a floor with a few boxes, and a global volume whose profile the game turns up
-- for a moment: first the radial blur, then the camera blur, each photographed while it shows.
-- R and B raise them by hand.
local Rendering = Engine.Rendering

local function box(name, material, position, scale)
    local object = Engine.GameObject.New(name)
    object.transform.position = position
    object.transform.localScale = scale
    local renderer = object:AddComponent(Engine.MeshRenderer)
    renderer.mesh = Engine.Mesh.CreateCube()
    renderer.sharedMaterial = material
    return object
end

local function litMaterial(r, g, b)
    local material = Engine.Material.New(Engine.Shader.Find("Lit/Simple"))
    material.color = Engine.Color.New(r, g, b, 1)
    material:SetVector("_SunDir", Engine.Vector4.New(0.4, 0.8, -0.45, 0))
    material:SetColor("_ObjDiffuse", Engine.Color.New(0.75, 0.75, 0.75, 1))
    material:SetColor("_Ambient", Engine.Color.New(0.35, 0.35, 0.4, 1))
    return material
end

function GameScene.buildWorld()
    local eye = Engine.GameObject.New("MainCamera")
    eye.tag = "MainCamera"
    eye.transform.position = Engine.Vector3.New(0, 2.2, -7)
    eye.transform.rotation = Engine.Quaternion.Euler(14, 0, 0)
    local camera = eye:AddComponent(Engine.Camera)
    camera.clearFlags = Engine.Camera.ClearSolidColor
    -- Light, so that the black frame-rate overlay reads on it.
    camera.backgroundColor = Engine.Color.New(0.86, 0.91, 0.96, 1)
    GameScene.camera = camera

    box("Floor", litMaterial(0.55, 0.62, 0.58), Engine.Vector3.New(0, -0.55, 2), Engine.Vector3.New(12, 0.1, 10))
    GameScene.spinner = box("Spinner", litMaterial(0.15, 0.35, 0.85), Engine.Vector3.New(0, 0.6, 1),
        Engine.Vector3.New(1.4, 1.4, 1.4))
    box("Left", litMaterial(0.85, 0.2, 0.25), Engine.Vector3.New(-2.6, 0.2, 2.5), Engine.Vector3.New(1, 1.5, 1))
    box("Right", litMaterial(0.95, 0.8, 0.2), Engine.Vector3.New(2.6, 0.2, 2.5), Engine.Vector3.New(1, 1.5, 1))

    -- The global volume's profile ships beside the pipeline settings: it overrides what the game
    -- raises and at rest holds the effects' quiet values.
    local volume = Engine.GameObject.New("GlobalVolume"):AddComponent(Rendering.Volume)
    volume.sharedProfile = GameScene.loadProfile()
    GameScene.radial = volume.sharedProfile:Add("RadiaBlurGlobal")
    GameScene.blur = volume.sharedProfile:Add("CameraBlur")
end

-- The profile "GameVolume" of the pipeline package; an empty one (no effect ever shows) where the
-- package cannot be opened as a file, as inside an application package.
function GameScene.loadProfile()
    local path = Engine.Application.streamingAssetsPath .. "/renderpipeline.u"
    local package, err = Engine.AssetPackage.LoadFromFile(path)
    local profile = package and Rendering.VolumeProfile.Load(package, "GameVolume")
    if package then package:Unload() end
    if not profile then
        LuaFramework.Util.LogWarning("Game: no volume profile in " .. path .. ": " .. tostring(err or "no entry"))
        profile = Rendering.VolumeProfile.New()
    end
    return profile
end

local function setRadialBlur(on)
    GameScene.radial:setRadiaBlurInstensity(on and 1 or 0)
    GameScene.radial:setRadiaBlurBlur(on and GameConfig.radialBlurStrength or 0)
    GameScene.radial:setRadiaBlurLoop(on and GameConfig.radialBlurSamples or 1)
end

local function setCameraBlur(on)
    local amount = on and GameConfig.cameraBlurAmount or 0
    GameScene.blur:GetParameter("blurAmountX").value = amount
    GameScene.blur:GetParameter("blurAmountY").value = amount
end

-- Turns an effect on now and off `GameConfig.effectSeconds` later; `photograph` takes a
-- screenshot halfway.
function GameScene.raise(name, photograph)
    local set = name == "radial blur" and setRadialBlur or setCameraBlur
    set(true)
    LuaFramework.Util.Log("Game: " .. name .. " raised")
    coroutine.start(function()
        coroutine.wait(GameConfig.effectSeconds / 2)
        if photograph then photograph(name) end
        coroutine.wait(GameConfig.effectSeconds / 2)
        set(false)
        LuaFramework.Util.Log("Game: " .. name .. " lowered")
    end)
end

-- How sharp the picture is: the root mean square of the differences between neighbouring
-- pixels, across and down, over every fourth row below the frame-rate overlay, in 0..255. A blur
-- spreads each edge over more pixels in smaller steps, so it lowers this.
function GameScene.sharpness(texture)
    local sum, count = 0, 0
    local function add(a, b)
        local dr, dg, db = a.r - b.r, a.g - b.g, a.b - b.b
        sum = sum + (dr * dr + dg * dg + db * db) / 3
        count = count + 1
    end
    for y = math.floor(texture.height * 0.3), texture.height - 2, 4 do
        local previous = texture:GetPixel(0, y)
        for x = 1, texture.width - 1 do
            local c = texture:GetPixel(x, y)
            add(c, previous)
            add(c, texture:GetPixel(x, y + 1))
            previous = c
        end
    end
    return math.sqrt(sum / count) * 255
end

-- Photographs the world of this frame (the UI stays out of the picture) into "<name>.png" in
-- the persistent folder, and compares its sharpness with the plain world's.
function GameScene.photograph(name)
    local canvas = GameScene.canvas
    canvas:SetActive(false)
    Game.driver:startScreenShot(function(target, texture)
        canvas:SetActive(true)
        local path = Engine.Application.persistentDataPath .. "/" .. target.name:gsub(" ", "-") .. ".png"
        local file = io.open(path, "wb")
        if file then
            file:write(texture:EncodeToPNG())
            file:close()
        end
        local sharpness = GameScene.sharpness(texture)
        LuaFramework.Util.Log(string.format("Game: screenshot of the %s %dx%d, sharpness %.2f, in %s", target.name,
            texture.width, texture.height, sharpness, file and path or "no file"))
        if target.name == "world" then
            GameScene.worldSharpness = sharpness
        elseif GameScene.worldSharpness then
            local softer = sharpness < GameScene.worldSharpness * 0.8
            LuaFramework.Util.Log("Game: the " .. target.name ..
                (softer and " softened the world" or " left the world as sharp"))
        end
    end, { name = name })
end

function GameScene.tickWorld(deltaTime)
    local spin = GameScene.spinner.transform
    spin.rotation = Engine.Quaternion.Euler(0, Game.time * 40, 0)
    local R, B = string.byte("r"), string.byte("b")
    if Engine.Input.GetKeyDown(R) then GameScene.raise("radial blur") end
    if Engine.Input.GetKeyDown(B) then GameScene.raise("camera blur") end
end
