-- A chat-like panel at the top: a rich text whose link opens the world-map card and whose
-- inline coin image is placed where the text left room for it (the text's m_positionList).
local UI = Engine.UI
local V2 = Engine.Vector2

GameChat = {}

local coinSize = 26
local message = '<b>Guide:</b> Welcome to Vardenholm! Trade your coins '
    .. '<quad name=coin size=' .. coinSize .. ' width=1/> at the market, or open the '
    .. '<a href=map u=1 ucolor=#2563EB><color=#2563EB>world map</color></a> to find it.'

local place, makeClickable = GameScene.place, GameScene.makeClickable

-- Keeps the coin on its placeholder: the text reports where it is after each rebuild.
local Coin = {}
Coin.__index = Coin

function Coin:Update()
    local p = self.text.m_positionList[1]
    if not p then return end
    self.rect.anchoredPosition = V2.New(p.x, p.y)
    if not self.placed then
        self.placed = true
        LuaFramework.Util.Log(string.format("Game: chat coin placed at %d, %d", p.x, p.y))
    end
end

function GameChat.openMap(link)
    LuaFramework.Util.Log("Game: chat link " .. link .. " opens the world map")
    if GameChat.map then
        GameChat.map:SetActive(true)
        return
    end
    local canvas = Engine.GameObject.Find("GameCanvas").transform
    local card = Engine.GameObject.NewUI("WorldMap")
    place(card, canvas, V2.New(0.5, 0.5), V2.New(0, 0), V2.New(320, 160))
    card:AddComponent(UI.Image).color = Engine.Color.New(0.15, 0.39, 0.92, 1)
    local label = Engine.GameObject.NewUI("WorldMapText")
    place(label, card.transform, V2.New(0.5, 0.5), V2.New(0, 0), V2.New(280, 120))
    local text = label:AddComponent(GameLib.ui.LinkImageTextII)
    text.fontSize = 20
    text.text = "World map\nThe market lies east of the gate.\n<a href=close u=1 ucolor=#FFFFFF>Close</a>"
    text.onLinkClick:AddListener(function() card:SetActive(false) end)
    GameChat.map = card
end

function GameChat.build()
    local canvas = Engine.GameObject.Find("GameCanvas")
    makeClickable(canvas)
    local panel = Engine.GameObject.NewUI("ChatPanel")
    place(panel, canvas.transform, V2.New(0.5, 1), V2.New(0, -90), V2.New(380, 130))
    panel:AddComponent(UI.Image).color = Engine.Color.New(1, 1, 1, 0.92)

    local line = Engine.GameObject.NewUI("ChatLine")
    place(line, panel.transform, V2.New(0.5, 0.5), V2.New(0, 0), V2.New(356, 110))
    local text = line:AddComponent(GameLib.ui.LinkImageTextII)
    text.fontSize = 20
    text.color = Engine.Color.New(0.06, 0.09, 0.16, 1)
    text.text = message
    text.onLinkClick:AddListener(GameChat.openMap)

    local coin = Engine.GameObject.NewUI("ChatCoin")
    local coinRect = place(coin, line.transform, V2.New(0.5, 0.5), V2.New(0, 0), V2.New(coinSize, coinSize))
    coinRect.pivot = V2.New(0, 0)  -- the reported point is the placeholder's bottom-left corner
    local image = coin:AddComponent(UI.Image)
    image.color = Engine.Color.New(0.96, 0.62, 0.04, 1)
    image.raycastTarget = false
    LuaFramework.LuaBehaviour.Create(coin, setmetatable({ text = text, rect = coinRect }, Coin))
    GameChat.text = text
end
