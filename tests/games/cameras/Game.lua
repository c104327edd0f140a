-- Cameras and mesh renderers built by the game draw in the real player: a camera renders a cube
-- into a texture shown on a quad by the main camera, and the renderers' visibility follows the
-- view frame by frame.
local function check(ok, what)
    if not ok then
        print("check failed: " .. what)
        Engine.Application.Quit(1)
    end
end

local frames = 0
local cube, display, mainCamera, texture

function Start(driverObject)
    local unlit = Engine.Shader.Find("Unlit/Texture")
    check(unlit ~= nil, "the built-in shaders are there")

    texture = Engine.RenderTexture.New(64, 64, 24)
    local intoObject = Engine.GameObject.New("IntoTexture")
    intoObject.transform.position = Engine.Vector3.New(100, 0, 0)
    local into = intoObject:AddComponent(Engine.Camera)
    into.depth = -1
    into.targetTexture = texture
    into.cullingMask = 2  -- layer 1 only
    into.clearFlags = Engine.Camera.ClearSolidColor
    into.backgroundColor = Engine.Color.New(1, 1, 0, 1)

    local cubeObject = Engine.GameObject.New("Cube")
    cubeObject.layer = 1
    cubeObject.transform.position = Engine.Vector3.New(100, 0, 5)
    cube = cubeObject:AddComponent(Engine.MeshRenderer)
    cube.mesh = Engine.Mesh.CreateCube()
    local blue = Engine.Material.New(unlit)
    blue.color = Engine.Color.New(0, 0, 1, 1)
    cube.sharedMaterial = blue

    local eye = Engine.GameObject.New("MainEye")
    eye.tag = "MainCamera"
    mainCamera = eye:AddComponent(Engine.Camera)
    mainCamera.cullingMask = 1  -- layer 0 only
    mainCamera.clearFlags = Engine.Camera.ClearDepth

    local quadObject = Engine.GameObject.New("Display")
    quadObject.transform.position = Engine.Vector3.New(0, 0, 4)
    display = quadObject:AddComponent(Engine.MeshRenderer)
    display.mesh = Engine.Mesh.CreateQuad()
    local shown = Engine.Material.New(unlit)
    shown.mainTexture = texture
    display.sharedMaterial = shown

    local cameras = Engine.Camera.GetAllCameras()
    check(#cameras == 2 and rawequal(cameras[1], into), "cameras in depth order")
    check(rawequal(Engine.Camera.main(), mainCamera), "the main camera by its tag")
end

function gameTick(deltaTime)
    frames = frames + 1
    if frames == 3 then
        check(cube.isVisible, "the texture camera sees the cube")
        check(display.isVisible, "the main camera sees the quad")
        display.transform.position = Engine.Vector3.New(0, 0, -4)  -- behind the main camera
    elseif frames == 5 then
        check(not display.isVisible, "the quad behind the camera is not seen")
        cube.gameObject.layer = 0  -- out of the texture camera's mask, and too far for the main one
    elseif frames == 7 then
        check(not cube.isVisible, "a layer outside every mask is not seen")
        print("test game passed")
        Engine.Application.Quit(0)
    end
end
