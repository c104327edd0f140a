-- Resource delivery through a real `shelldev http`, as a game does it at start: download a zip of
-- Lua files (unpacked into the extraction folder, then run) and an encrypted asset package
-- (opened through Encrypt.EncryptResByPath and loaded from the stream), both with the length
-- trailer; web-load a text, a texture and the encrypted package's bytes (decrypted in memory);
-- draw the package's texture over the whole screen and find its colour in a screenshot.
local Util = LuaFramework.Util
local NAME = "res-delivery-name" -- the name the build gave `shellpack encrypt`
local SWATCH = { 0x22, 0xAA, 0x44 } -- the colour of swatch.png

local function check(ok, what)
    if not ok then
        print("check failed: " .. what)
        Engine.Application.Quit(1)
        error("check failed: " .. what, 0)
    end
end

local function fileSize(path)
    local f = io.open(path, "rb")
    if not f then return nil end
    local size = f:seek("end")
    f:close()
    return size
end

local function checkSwatch(texture, what)
    check(texture ~= nil, what .. ": a texture")
    check(texture.width == 16 and texture.height == 16, what .. ": 16x16, not " .. texture.width .. "x" .. texture.height)
    local c = texture:GetPixel(3, 5)
    for i, channel in ipairs({ "r", "g", "b" }) do
        check(math.abs(c[channel] * 255 - SWATCH[i]) < 1, what .. ": colour " .. tostring(c))
    end
end

local server, manager, driver, deadline
local pending = {}
local downloads = {}

local function finished(step)
    check(pending[step], "reported once: " .. step)
    pending[step] = nil
    Util.Log("ResDelivery: " .. step .. " done")
end

local function onZip(target, state, size, localPath)
    check(target == "zip" and state == 1, "the zip downloaded: state " .. tostring(state))
    local loader = downloads.zip
    check(size == fileSize(localPath) + 6, "the size counts the trailer: " .. size)
    check(loader.totalBytes == size and loader.hasDownloadBytes == size, "progress reached the total")
    local extra = manager:getUncompressPath() .. "extra/ResExtra.lua"
    check(fileSize(extra) ~= nil, "unpacked into the extraction folder: " .. extra)
    dofile(extra)
    check(ResExtra.greeting() == "hello from the zip", "the unpacked Lua runs")
    finished("zip")
end

local function onPackage(target, state, size, localPath)
    check(target == "package" and state == 1, "the package downloaded: state " .. tostring(state))
    local raw, err = Engine.AssetPackage.LoadFromFile(localPath)
    check(raw == nil and err:find("encryption marker", 1, true), "as it lies on disk it is no package")
    local encrypt = GameLib.encrypt.Encrypt.New()
    encrypt:SetEncryptResKey(NAME)
    local stream = encrypt:EncryptResByPath(localPath)
    check(tostring(stream):find("AssetBundleEncryptStream", 1, true), "a decrypting stream: " .. tostring(stream))
    local package, loadError = Engine.AssetPackage.LoadFromStream(stream)
    check(package ~= nil, "loaded through the stream: " .. tostring(loadError))
    check(package:LoadText("caption") == "caption of the encrypted package\n", "the package's text")
    checkSwatch(package:LoadTexture("swatch"), "the package's texture")
    local sprite = package:LoadSprite("swatch")
    package:Unload()
    finished("package")
    showFullScreen(sprite)
end

-- The package's texture drawn over the whole screen, then photographed at the end of a frame.
function showFullScreen(sprite)
    local loading = Engine.GameObject.Find("LoadingGo")
    if loading then loading:SetActive(false) end
    local canvas = Engine.GameObject.NewUI("SwatchCanvas")
    canvas:AddComponent(Engine.UI.Canvas)
    local picture = Engine.GameObject.NewUI("Swatch")
    picture.transform:SetParent(canvas.transform, false)
    local rect = picture:GetComponent(Engine.RectTransform)
    rect.anchorMin = Engine.Vector2.New(0, 0)
    rect.anchorMax = Engine.Vector2.New(1, 1)
    rect.sizeDelta = Engine.Vector2.New(0, 0)
    picture:AddComponent(Engine.UI.Image).sprite = sprite
    driver:startScreenShot(function(target, texture)
        check(target == "drawn", "the screenshot's target")
        local c = texture:GetPixel(math.floor(texture.width / 2), math.floor(texture.height / 2))
        for i, channel in ipairs({ "r", "g", "b" }) do
            check(math.abs(c[channel] * 255 - SWATCH[i]) <= 2, "the screen shows the package's texture: " .. tostring(c))
        end
        finished("drawn")
    end, "drawn")
end

local function onText(target, state, url, text)
    check(target == "text" and state == 1, "the text loaded: state " .. tostring(state))
    check(text == "plain notes, loaded as text\n", "the text: " .. tostring(text))
    finished("text")
end

local function onTexture(target, state, url, texture)
    check(target == "texture" and state == 1, "the texture loaded: state " .. tostring(state))
    checkSwatch(texture, "the web-loaded texture")
    finished("texture")
end

local function onBytes(target, state, url, bytes)
    check(target == "bytes" and state == 1, "the bytes loaded: state " .. tostring(state))
    local encrypt = GameLib.encrypt.Encrypt.New()
    check(encrypt:CheckNeedEncryptRes(bytes), "the bytes are the encrypted package")
    encrypt:SetEncryptResKey(NAME)
    local package = Engine.AssetPackage.LoadFromMemory(encrypt:EncryptRes(bytes))
    check(package ~= nil and package:LoadText("caption") == "caption of the encrypted package\n",
        "decrypted in memory")
    finished("bytes")
end

function Start(driverObject)
    server = os.getenv("SHELL_RES_SERVER")
    check(server ~= nil and server:match("^http://127%.0%.0%.1:%d+/$") ~= nil, "the harness names a resource server")
    driver = driverObject:GetComponent(Driver)
    manager = driver.fileLoaderManager
    check(manager ~= nil, "the driver has a download manager")
    for _, step in ipairs({ "zip", "package", "drawn", "text", "texture", "bytes" }) do pending[step] = true end
    downloads.zip = manager:DownloadFileThread(server .. "extra.zip?trailer=1", "extra.zip", onZip, "zip", true)
    downloads.package = manager:DownloadFileThread(server .. "pictures.u?trailer=1", "pictures.u", onPackage,
        "package", true)
    manager:loadRemoteText(server .. "notes.txt", onText, "text", 1)
    manager:loadRemoteText(server .. "swatch.png", onTexture, "texture", 3)
    manager:loadRemoteText(server .. "pictures.u", onBytes, "bytes", 2)
    deadline = os.time() + 30
end

function gameTick()
    if next(pending) == nil then
        print("test game passed")
        Engine.Application.Quit(0)
        return
    end
    if os.time() > deadline then
        local left = {}
        for step in pairs(pending) do left[#left + 1] = step end
        check(false, "not done in time: " .. table.concat(left, ", "))
    end
end
