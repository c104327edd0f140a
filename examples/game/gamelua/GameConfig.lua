-- Numbers the example game is tuned by.
GameConfig = {
    loadingSeconds = 0.5,  -- the loading view stays up this long
    screenshotFrame = 20,  -- the frame in which the game photographs itself
    squareSize = 160,
    squareSpeed = 240,     -- canvas units per second
    stopButton = { x = 230, y = 50, width = 180, height = 60 },  -- centre from the top-left corner, pixels
}
