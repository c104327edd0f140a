-- Compares the stopped game with a picture of it running: this check must fail, with a
-- difference picture and a report naming it.
local Test = Engine.Test
Test.frames(60)
Test.click(GameConfig.stopButton.x, GameConfig.stopButton.y)
Test.waitUntil(function() return GameScene.stopped end, 30)
Test.frames(2)
Test.compareScreenshot("stopped against running", "reference/running.png", 8)
