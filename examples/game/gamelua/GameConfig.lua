-- Numbers the example game is tuned by.
GameConfig = {
    loadingSeconds = 0.5,  -- the loading view stays up this long
    screenshotFrame = 20,  -- the frame in which the game photographs itself
    squareSize = 160,
    squareSpeed = 240,     -- canvas units per second
    stopButton = { x = 560, y = 335, width = 120, height = 40 },  -- centre from the top-left corner, pixels
    -- After the loading view the game photographs its world, then shows the radial blur for a
    -- moment, then the camera blur, each photographed while it shows.
    worldShotAt = 0.8,     -- seconds of game time
    radialBlurAt = 0.9,
    cameraBlurAt = 1.3,
    effectSeconds = 0.2,
    radialBlurStrength = 0.012,
    radialBlurSamples = 16,
    cameraBlurAmount = 3,
}
