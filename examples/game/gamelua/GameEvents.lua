-- Pointer input in the example game: an item the player drags about, and a scroll view of 100
-- lines. Built on the game canvas once the scene is up.
local UI = Engine.UI

GameEvents = {}

local function vec(x, y) return Engine.Vector2.New(x, y) end

local function element(name, parent, anchor, position, size)
    local object = Engine.GameObject.NewUI(name)
    return object, GameScene.place(object, parent, anchor, position, size)
end

-- A square that follows the pointer while dragged; the screen's y runs down, the canvas's up.
local function buildDragItem(canvas)
    local item, rect = element("DragItem", canvas, vec(0.5, 0.5), vec(-500, -200), vec(120, 120))
    item:AddComponent(UI.Image).color = Engine.Color.New(0.15, 0.39, 0.92, 1)
    local scale = canvas:GetComponent(UI.Canvas).scaleFactor
    local trigger = item:AddComponent(DragTrigger)
    trigger:setParamStyle(2)
    trigger:setLuaCallback(nil, item, nil, nil,
        function(_, target) LuaFramework.Util.Log("Game: dragging " .. target.name) end,
        function(_, _, e)
            local p = rect.anchoredPosition
            rect.anchoredPosition = vec(p.x + e.delta.x / scale, p.y - e.delta.y / scale)
        end,
        function(_, target)
            local p = rect.anchoredPosition
            LuaFramework.Util.Log(string.format("Game: %s dropped at %d, %d", target.name, math.floor(p.x + 0.5),
                math.floor(p.y + 0.5)))
        end)
    trigger:setLuaDoubleClick(function(_, target)
        rect.anchoredPosition = vec(-500, -200)
        LuaFramework.Util.Log("Game: " .. target.name .. " back home")
    end, item)
    GameEvents.dragItem = item
end

-- A panel with a masked viewport and 100 lines; a click on a line names it.
local lineHeight, lineCount = 30, 100

local function buildScrollView(canvas)
    local panel = element("ScrollPanel", canvas, vec(0.5, 0.5), vec(520, -40), vec(320, 400))
    panel:AddComponent(UI.Image).color = Engine.Color.New(0.2, 0.25, 0.33, 1)
    local viewport, viewRect = element("Viewport", panel.transform, vec(0, 0), vec(0, 0), vec(-16, -16))
    viewRect.anchorMax = vec(1, 1)
    viewport:AddComponent(UI.Image).color = Engine.Color.New(0.95, 0.96, 0.98, 1)
    viewport:AddComponent(UI.RectMask2D)
    local content, contentRect = element("Content", viewport.transform, vec(0.5, 1), vec(0, 0),
        vec(304, lineHeight * lineCount))
    contentRect.pivot = vec(0.5, 1)
    for i = 1, lineCount do
        local line, lineRect = element("Line" .. i, content.transform, vec(0, 1), vec(8, -(i - 0.5) * lineHeight),
            vec(288, lineHeight - 4))
        lineRect.pivot = vec(0, 0.5)
        local shade = i % 2 == 0 and 0.86 or 0.92
        line:AddComponent(UI.Image).color = Engine.Color.New(shade, shade, 0.8, 1)
        local label, labelRect = element("Label", line.transform, vec(0, 0), vec(0, 0), vec(-12, 0))
        labelRect.anchorMax = vec(1, 1)
        local text = label:AddComponent(UI.Text)
        text.text = "Line " .. i
        text.fontSize = 18
        text.color = Engine.Color.New(0.12, 0.16, 0.23, 1)
        text.raycastTarget = false
        -- A press on a line that moves on drags the scroll view behind it instead of clicking.
        local trigger = line:AddComponent(TouchTrigger)
        trigger:setLuaCallback(function(_, n) LuaFramework.Util.Log("Game: line " .. n .. " clicked") end, i)
    end
    panel:AddComponent(GameLib.ui.UIScrollView)
    GameEvents.scrollContent = content
end

function GameEvents.build()
    local canvasObject = Engine.GameObject.Find("GameCanvas")
    if not canvasObject then return end
    GameScene.makeClickable(canvasObject)
    buildDragItem(canvasObject.transform)
    buildScrollView(canvasObject.transform)
end
