-- Numbers the example game is tuned by.
GameConfig = {
    loadingSeconds = 0.5,  -- the loading view stays up this long
    screenshotFrame = 20,  -- the frame in which the game photographs itself
    squareSize = 160,
    squareSpeed = 240,     -- canvas units per second
    -- After the loading view: the radial blur shows for a moment, then the camera blur,
    -- each photographed while it shows.
    radialBlurAt = 0.9,    -- seconds of game time
    cameraBlurAt = 1.3,
    effectSeconds = 0.2,
    radialBlurStrength = 0.5,
    radialBlurSamples = 8,
    cameraBlurAmount = 3,
}
