-- The game reaches the render pipeline its data folder ships: the settings and renderer data
-- through the Driver, the features by name; it turns the camera blur off and moves the radial
-- blur to a later event and halves the render scale, which the frame capture of the run shows.
local function check(ok, what)
    if not ok then
        print("check failed: " .. what)
        Engine.Application.Quit(1)
    end
end

local frames = 0

function Start(driverObject)
    local driver = Engine.GameObject.Find("Driver"):GetComponent(Driver)
    local pipeline = driver.currentPipeline
    check(pipeline ~= nil and pipeline.rendererDataCount == 1, "the shipped pipeline settings")
    pipeline.renderScale = 3
    check(pipeline.renderScale == 1, "the render scale is held to 1")
    pipeline.renderScale = 0.5
    local data = driver.currentRendererData
    check(data ~= nil and rawequal(data, pipeline.rendererDataList[1]), "its first renderer data")
    check(data.rendererFeatureCount == 2, "two features")
    local features = data.rendererFeatures
    check(features[1].name == "CameraBlur" and features[2].name == "RadialBlur", "the features in order")

    local blur = data:GetFeature("CameraBlur")
    check(blur ~= nil and blur.isActive and blur.m_renderPassEvent == 500, "the camera blur and its settings")
    check(blur.m_BlurMaterial ~= nil, "the camera blur built its material")
    blur:SetActive(false)
    check(not blur.isActive, "switched off")

    local radial = data:GetFeature("RadialBlur")
    check(radial.PassName == "径向模糊" and radial.RadialBlurMat ~= nil, "the radial blur's settings")
    radial.renderPassEvent = 600
    check(data:GetFeature("missing") == nil, "an unknown feature name")

    local eye = Engine.GameObject.New("Eye")
    eye.tag = "MainCamera"
    local camera = eye:AddComponent(Engine.Camera)
    camera.clearFlags = Engine.Camera.ClearSolidColor
    local quad = Engine.GameObject.New("Quad")
    quad.transform.position = Engine.Vector3.New(0, 0, 4)
    local renderer = quad:AddComponent(Engine.MeshRenderer)
    renderer.mesh = Engine.Mesh.CreateQuad()
    renderer.sharedMaterial = Engine.Material.New(Engine.Shader.Find("Unlit/Texture"))
end

function gameTick(deltaTime)
    frames = frames + 1
    if frames == 5 then print("test game passed") end
    -- A run without a frame bound (a phone's boot takes as long as it takes) ends here.
    if frames == 60 then Engine.Application.Quit(0) end
end
