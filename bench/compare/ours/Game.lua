-- The comparison game on our host: the workload named by COMPARE_WORKLOAD, built from the
-- script API as a game would build it, timed by Compare.lua as the other host's game is.
local Compare = require "Compare"

local settings = Compare.settings()
local width, height = settings.width, settings.height
local Vector3 = Engine.Vector3

local function camera()
    local eye = Engine.GameObject.New("MainCamera")
    eye.tag = "MainCamera"
    eye.transform.position = Vector3.New(0, 0, -10)
    local view = eye:AddComponent(Engine.Camera)
    view.clearFlags = Engine.Camera.ClearSolidColor
    view.backgroundColor = Engine.Color.New(0.1, 0.1, 0.2, 1)
    -- One world unit is one pixel, the origin in the middle of the screen.
    view.orthographic = true
    view.orthographicSize = height / 2
end

local function spriteTexture(size)
    local texture = Engine.Texture2D.New(size, size)
    for y = 0, size - 1 do
        for x = 0, size - 1 do
            local r, g, b = Compare.pixel(x, y, size)
            texture:SetPixel(x, y, Engine.Color.New(r, g, b, 1))
        end
    end
    return texture
end

-- Sprites through the sprite renderer where the engine has one, textured quads otherwise.
local function spriteRenderers(size)
    local texture = spriteTexture(size)
    local transforms = {}
    if Engine.SpriteRenderer then
        local sprite = Engine.Sprite.Create(texture)
        local scale
        for i = 1, Compare.spriteCount do
            local object = Engine.GameObject.New("Sprite")
            local renderer = object:AddComponent(Engine.SpriteRenderer)
            renderer.sprite = sprite
            if not scale then
                local unit = renderer.bounds.size.x
                scale = unit > 0 and size / unit or 1
            end
            object.transform.localScale = Vector3.New(scale, scale, 1)
            transforms[i] = object.transform
        end
        return transforms, "Engine.SpriteRenderer"
    end
    local material = Engine.Material.New(Engine.Shader.Find("Unlit/Texture"))
    material.mainTexture = texture
    local quad = Engine.Mesh.CreateQuad()
    for i = 1, Compare.spriteCount do
        local object = Engine.GameObject.New("Sprite")
        local renderer = object:AddComponent(Engine.MeshRenderer)
        renderer.mesh = quad
        renderer.sharedMaterial = material
        object.transform.localScale = Vector3.New(size, size, 1)
        transforms[i] = object.transform
    end
    return transforms, "Engine.MeshRenderer"
end

local function sprites(size)
    local transforms, draws = spriteRenderers(size)
    local halfWidth, halfHeight = width / 2 - size / 2, height / 2 - size / 2
    return {
        draws = draws,
        update = function(frame)
            for i = 1, Compare.spriteCount do
                local x, y = Compare.spritePosition(i, frame, width, height)
                transforms[i].position = Vector3.New(x - halfWidth, halfHeight - y, 0)
            end
        end,
    }
end

local function text()
    local canvasObject = Engine.GameObject.NewUI("Canvas")
    canvasObject:AddComponent(Engine.UI.Canvas)
    local label = Engine.GameObject.NewUI("Label")
    label.transform:SetParent(canvasObject.transform, false)
    local rect = label:GetComponent(Engine.RectTransform)
    rect.anchorMin = Engine.Vector2.New(0, 0)
    rect.anchorMax = Engine.Vector2.New(1, 1)
    rect.sizeDelta = Engine.Vector2.New(-16, -16)
    local component = label:AddComponent(Engine.UI.Text)
    component.fontSize = Compare.fontSize
    component.color = Engine.Color.New(1, 1, 1, 1)
    component.raycastTarget = false
    component.supportRichText = false
    return {
        draws = "Engine.UI.Text",
        update = function(frame) component.text = Compare.texts[frame % 2 + 1] end,
    }
end

-- The native methods set beside the other host's: a material's float by property id (a
-- number in, a number out) and a sprite's rectangle (a value type of four numbers).
local function material()
    local made = Engine.Material.New(Engine.Shader.Find("Unlit/Texture"))
    local id = Engine.Shader.PropertyToID("_Speed")
    made:SetFloat(id, 2)
    return made, id
end

local function calls()
    local made, id = material()
    local sum = 0
    return {
        draws = "material:GetFloat",
        update = function()
            for _ = 1, Compare.callsPerFrame do sum = sum + made:GetFloat(id) end
        end,
    }
end

local perCall = {
    method = {
        name = "material:GetFloat",
        run = function(n)
            local made, id = material()
            local sum = 0
            for _ = 1, n do sum = sum + made:GetFloat(id) end
            return sum
        end,
    },
    value = {
        name = "sprite.rect",
        run = function(n)
            local sprite = Engine.Sprite.Create(Engine.Texture2D.New(64, 64),
                Engine.Rect.New(0, 0, 32, 32))
            local rect
            for _ = 1, n do rect = sprite.rect end
            return rect
        end,
    },
}

local workloads = {
    empty = function() return { draws = "-" } end,
    sprites32 = function() return sprites(32) end,
    sprites4 = function() return sprites(4) end,
    text = text,
    calls = calls,
}

local workload, counter

function Start()
    local view = Engine.GameObject.Find("LoadingGo")
    if view then view:SetActive(false) end
    camera()
    local make = workloads[settings.workload]
    if not make and not perCall[settings.workload] then
        print("compare: unknown workload " .. settings.workload)
        Engine.Application.Quit(1)
        return
    end
    workload = make and make() or {}
    counter = Compare.frameCounter(settings, workload.draws)
end

function gameTick()
    if not counter then return end
    local probe = perCall[settings.workload]
    if probe then
        counter.seen = counter.seen + 1
        if counter.seen == settings.warmup then
            Compare.perCall(probe.name, probe.run)
            Engine.Application.Quit(0)
        end
        return
    end
    if counter.tick() then
        Engine.Application.Quit(0)
        return
    end
    if workload.update then workload.update(counter.seen) end
end
