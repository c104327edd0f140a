-- The example game's test: click the stop button, wait until the square stops, and
-- compare the frame with the stored picture.
local Test = Engine.Test

-- After the loading view and the effects the game shows at start (two seconds in all).
Test.frames(60)
Test.check("the square moves before the click", not GameScene.stopped)

Test.click(GameConfig.stopButton.x, GameConfig.stopButton.y)
Test.check("the click stops the square", Test.waitUntil(function() return GameScene.stopped end, 30))

local clicked = false
for _, line in ipairs(Test.log()) do
    if line:find("Game: stop button clicked", 1, true) then clicked = true end
end
Test.check("the game logs the click", clicked)

Test.frames(2)
Test.compareScreenshot("stopped", "reference/stopped.png", 8)
