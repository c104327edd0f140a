-- The second boot, after the broken extracted copy was deleted and extracted again.
function Start(driverObject)
    print("test game passed")
    Engine.Application.Quit(0)
end
