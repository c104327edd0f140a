-- The comparison game's window: the size the script asks for, vsync off, no sound.
function love.conf(t)
    t.identity = "clientshell-compare"
    t.window.title = "compare"
    t.window.width = tonumber(os.getenv("COMPARE_WIDTH")) or 1280
    t.window.height = tonumber(os.getenv("COMPARE_HEIGHT")) or 720
    t.window.vsync = 0
    t.window.resizable = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
end
