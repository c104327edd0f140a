-- The example game's entry file. The shell runs it, then calls Start with the
-- "Driver" scene object, then gameTick every frame.
require "GameConfig"
require "GameSDK"
require "GameScene"
require "GameInit"
require "LoadingView"
-- Not start-up files: a phone unpacks only those, so there the game plays without these parts.
pcall(require, "GameTrigger")
pcall(require, "GameEvents")
pcall(require, "GameChat")

local Util = LuaFramework.Util

-- "Game" is also the shell's namespace (Game.Scene): the game's state joins it.
Game = Game or {}
Game.frames, Game.time = 0, 0

function Start(driverObject)
    Util.Log("Game: Start on " .. driverObject.name)
    Game.driverObject = driverObject
    Game.driver = driverObject:GetComponent(Driver)
    GameInit.registerHubCallbacks()
    GameSDK.init(driverObject)
    GameScene.buildWorld()
    GameScene.build()
    if GameTrigger then GameTrigger.build() end
    if GameEvents then GameEvents.build() end
    if GameChat then GameChat.build() end
    LoadingView.hideAfter(GameConfig.loadingSeconds)
    GameNet.start(GameScene.light)
    if GameRes.start(Game.driver.fileLoaderManager) then GameScene.buildProgressBar() end
    LuaFramework.LuaManager.instance:showFPS(true)
end

function gameTick(deltaTime)
    Game.frames = Game.frames + 1
    Game.time = Game.time + deltaTime
    GameNet.tick()
    GameRes.tick()
    GameScene.tickWorld(deltaTime)
    if Game.time >= GameConfig.worldShotAt and not Game.worldShown then
        Game.worldShown = true
        GameScene.photograph("world")
    end
    if Game.time >= GameConfig.radialBlurAt and not Game.radialShown then
        Game.radialShown = true
        GameScene.raise("radial blur", GameScene.photograph)
    end
    if Game.time >= GameConfig.cameraBlurAt and not Game.cameraShown then
        Game.cameraShown = true
        GameScene.raise("camera blur", GameScene.photograph)
    end
    GameScene.tick()
    if Game.frames == GameConfig.screenshotFrame then
        Game.driver:startScreenShot(function(target, texture)
            Util.Log(string.format("Game: screenshot %dx%d taken for %s", texture.width, texture.height, target.name))
        end, { name = "the example game" })
    end
end
