// The shell's classes as scripts see them: names, members, "New", bases and the
// read-only rules.
#include <filesystem>

#include "engine/gfx/Camera.h"
#include "engine/pipeline/RenderPipelineAsset.h"
#include "shell/boot/AppConst.h"
#include "shell/boot/Driver.h"
#include "shell/boot/Util.h"
#include "shell/script/register/ShellBindings.h"
#include "tests/shell/script/ScriptHost.h"

namespace {

using LuaFramework::AppConst;
using LuaFramework::Util;

// Desktop variant: the manager is created in the constructor, so each test body starts with a live
// script state that already holds the shell's classes.
class InterfaceTest : public shelltest::ScriptHostTest {
protected:
    InterfaceTest() { createManager(); }
};

// The same set-up on the phone platform, where the data path depends on the version instead of
// pointing at the shipped StreamingAssets folder.
class PhoneInterfaceTest : public shelltest::ScriptHostTest {
protected:
    PhoneInterfaceTest() : ScriptHostTest(engine::PlatformKind::Ios) { createManager(); }
};

}  // namespace

TEST_F(InterfaceTest, EveryClassHasExactlyItsMembersUnderItsScriptName) {
    // The helper walks from _G one dotted part at a time, so "LuaFramework.Util" is looked up as
    // _G.LuaFramework and then Util, and a missing step is named in the failure. The listed
    // members must be functions; values such as AppConst.Version are tested separately. The
    // closing asserts cover names that must be absent, so adding a binding for one of them fails
    // here.
    run(R"lua(
        local function class(name)
            local t = _G
            for part in name:gmatch("[^.]+") do t = assert(t[part], name .. ": no " .. part) end
            return t
        end
        local classes = {
            {"Driver", {"startScreenShot"}},
            {"BaseWebLoader", {"New", "doLoad", "tick", "dispose"}},
            {"LuaFramework.Util", {"Int", "Float", "Long", "Random", "Uid", "GetTime", "Child", "Peer", "md5",
                "md5file", "ClearChild", "GetRelativePath", "GetFileText", "AppContentPath", "Log", "LogWarning",
                "LogError", "CheckRuntimeFile", "CheckEnvironment", "GetPipelineCameraData", "New"}},
            {"LuaFramework.AppConst", {"InitPackagePath", "GetPackageOutPath", "GetPackageInPath", "New"}},
            {"LuaFramework.LuaBehaviour", {"Create"}},
            {"LuaFramework.LuaManager", {"InitStart", "LuaDoString", "DoFile", "CallFunction", "LuaGC", "showFPS",
                "Close"}},
            {"LuaFramework.SDKManager", {"showLogEnable", "ucall", "callToGame"}},
            {"GameLib.hostLua.HostLuaDelegate", {"New", "setLuaToCSTickCallBack", "setHostToLuaTickCallBack",
                "setLuaToCSFixedCallBack", "setCSTOLuaFixedCallBack", "setLuaToCSLateCallBack",
                "setCSTOLuaLateCallBack", "setLuaToCSSocketStatusCallBack", "setCSTOLuaSocketStatusCallBack",
                "setLuaToCSSocketReciveCallBack", "setCSTOLuaSocketReciveCallBack", "setLuaToCSAppPauseCallBack",
                "setCSTOLuaAppPauseCallBack", "setLuaToCSActionEventCallBack", "setCSTOLuaActionCallBack"}},
            {"GameLib.encrypt.Encrypt", {"New", "SetEncryptResKey", "EncryptRes", "CheckNeedEncryptRes",
                "EncryptResByPath"}},
        }
        for _, entry in ipairs(classes) do
            local c = class(entry[1])
            for _, member in ipairs(entry[2]) do
                assert(type(c[member]) == "function", entry[1] .. "." .. member .. " is missing")
            end
            assert(tostring(c) == "class " .. entry[1], tostring(c))
        end
        -- Components are never made with New; scripts add or find them.
        for _, name in ipairs {"Driver", "LuaFramework.LuaBehaviour", "LuaFramework.LuaManager",
                               "LuaFramework.SDKManager"} do
            assert(class(name).New == nil, name .. " must not have New")
        end
        -- Members of other classes are not there.
        assert(LuaFramework.LuaManager.winCall == nil and LuaFramework.SDKManager.winCall == nil)
        assert(LuaFramework.SDKManager.log == nil and LuaFramework.SDKManager.callback == nil)
        assert(BaseWebLoader.loadComplete == nil and BaseWebLoader.loadFail == nil and BytesUnzip == nil)
    )lua");
}

TEST_F(InterfaceTest, AppConstConstantsReadOnlyValuesAndVariables) {
    // Each read-only name is written inside pcall, so one rejected write does not end the script
    // and the loop reaches them all. Two values are read again afterwards, because a write could
    // raise an error and still have changed something. The variables then take new values, which
    // must be readable from the script at once.
    run(R"lua(
        local A = LuaFramework.AppConst
        assert(A.GameFrameRate == 30)
        assert(A.LuaByteMode == false)
        assert(A.AppName == "LuaFramework" and A.LuaTempDir == "luaTemp/" and A.AssetDir == "StreamingAssets")
        assert(A.ExtName == ".u")
        assert(A.PlayerMode == 2)
        assert(A.FrameworkRoot == Engine.Application.dataPath .. "/LuaFramework")
        for _, name in ipairs {"PlayerMode", "AppName", "LuaTempDir", "ExtName", "AssetDir", "FrameworkRoot",
                               "GameFrameRate", "LuaByteMode"} do
            local ok, err = pcall(function() A[name] = 1 end)
            assert(not ok, "writing " .. name .. " must fail")
        end
        assert(A.PlayerMode == 2 and A.GameFrameRate == 30)
        A.Version = "9.9"
        A.PcLuaPath, A.PcResPath, A.PcLuaFramework = "l/", "r/", "f/"
        assert(A.Version == "9.9" and A.PcLuaPath == "l/" and A.PcResPath == "r/" and A.PcLuaFramework == "f/")
        assert(A.New() ~= nil)
    )lua");
    // Read from the native statics, these show that the script wrote the real variables and not a
    // copy kept on the script side.
    EXPECT_EQ(AppConst::Version, "9.9");
    EXPECT_EQ(AppConst::PcLuaPath, "l/");
}

TEST_F(PhoneInterfaceTest, WritingVersionAffectsPathsComputedLaterOnly) {
    // The dots of the version become underscores in the folder name, so "2.3.1" gives "/2_3_1/"
    // under the persistent data path. DataPath is computed on its first read and then kept, so
    // Version must be set before anything reads it: changing it to "3.0" afterwards still yields
    // the 2_3_1 folder.
    run(R"lua(
        local A, U = LuaFramework.AppConst, LuaFramework.Util
        A.Version = "2.3.1"
        A.InitPackagePath()
        local save = Engine.Application.persistentDataPath
        assert(A.GetPackageOutPath() == save .. "/2_3_1/", A.GetPackageOutPath())
        assert(U.DataPath == save .. "/2_3_1/", U.DataPath)
        A.Version = "3.0"
        assert(U.DataPath == save .. "/2_3_1/", "cached at first use")
        assert(not pcall(function() U.DataPath = "x" end), "DataPath is read-only")
    )lua");
}

TEST_F(InterfaceTest, UtilHelpersFromScripts) {
    const std::string file = folder.data() + "/hash.txt";
    // The content is the three bytes "abc" with no line end, because both the digest and the text
    // compared below depend on the exact bytes.
    shelltest::writeText(file, "abc");
    // The paths go in as globals instead of being pasted into the script text, where a backslash
    // in a path would be read as an escape.
    manager->lua->setGlobal("hashFile", file);
    manager->lua->setGlobal("missingFile", folder.data() + "/nothing.txt");
    // Int rounds halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The Float check
    // accepts either 1.00 or 1.01 for "1.005", since 0.01 is below the 0.011 limit. Uid keeps what
    // follows the last underscore, or the whole text if there is none. Random leaves out the
    // maximum for integers but may reach it for fractions, so 1 and 3 give only 1 or 2. GetTime
    // has to be in milliseconds: seconds since 1970 would be near 1.7e9 and fail.
    run(R"lua(
        local U = LuaFramework.Util
        assert(U.Int(2.5) == 2 and U.Int(3.5) == 4 and U.Int("-7") == -7)
        assert(U.Long("12345678901") == 12345678901)
        assert(math.abs(U.Float("1.005") - 1.0) < 0.011)
        for _, bad in ipairs {"abc", {}, true} do
            local ok, err = pcall(U.Int, bad)
            assert(not ok, "Int(" .. tostring(bad) .. ") must fail")
        end
        local ok = pcall(U.Int)
        assert(not ok, "Int() must fail")
        assert(U.Uid("role_1001_42") == "42" and U.Uid("42") == "42")
        assert(U.md5("") == "d41d8cd98f00b204e9800998ecf8427e")
        assert(U.md5file(hashFile) == "900150983cd24fb0d6963f7d28e17f72")
        local ok, err = pcall(U.md5file, missingFile)
        assert(not ok and err:find("md5file() fail, error:", 1, true), err)
        for _ = 1, 20 do
            local i = U.Random(1, 3)
            assert(i == 1 or i == 2, "integers exclude max: " .. i)
            local f = U.Random(0.5, 0.75)
            assert(f >= 0.5 and f <= 0.75)
        end
        assert(U.GetTime() > 1.6e12)
        assert(U.CheckEnvironment() == true and U.CheckRuntimeFile() == 0)
        assert(U.DataPath == Engine.Application.dataPath .. "/StreamingAssets/")
        assert(type(U.NetAvailable) == "boolean" and type(U.IsWifi) == "boolean")
        assert(U.AppContentPath() == Engine.Application.dataPath .. "/StreamingAssets/")
        assert(U.GetFileText(hashFile) == "abc")

        local root = Engine.GameObject.New("Root")
        local a = Engine.GameObject.New("A")
        a.transform:SetParent(root.transform)
        local b = Engine.GameObject.New("B")
        b.transform:SetParent(a.transform)
        assert(U.Child(root, "A/B") == b and U.Child(root.transform, "A") == a)
        assert(U.Child(root, "nothing") == nil)
        assert(U.Peer(a, "A") == a)
        U.ClearChild(root)
        U.ClearChild(nil)
        U.Log("from a script")
    )lua");
    EXPECT_EQ(count("from a script"), 1);
    // The children removed by ClearChild are looked for only after a frame has run, because
    // destruction need not be complete when the call returns.
    frames(1);
    run("assert(Engine.GameObject.Find('A') == nil)");
}

TEST_F(InterfaceTest, ComponentsShowTheirBaseAndCompareByObject) {
    auto* go = engine::GameObject::create("Boot");
    go->setActive(false);  // Driver does not boot on an inactive object
    // The registration function is handed over as the component's argument, so Driver itself does
    // not need to know which classes scripts will see.
    go->addComponent<Driver>(&LuaFramework::registerShellClasses);
    // The manager is held in a local before the static instance is set to nil, so the script can
    // put the same object back. Comparing with == tests object identity across separate reads,
    // each of which may produce a new script value for the same component. The text form is
    // matched against "Driver" because that is the name of the manager's object, not of its class.
    run(R"lua(
        local boot = Engine.GameObject.Find("Boot")
        assert(boot == nil, "inactive objects are not found")
        local m = LuaFramework.LuaManager.instance
        assert(m.gameObject.name == "Driver" and m.enabled == true, "Behaviour's members")
        assert(m == LuaFramework.LuaManager.instance)
        assert(tostring(m):find("Driver"), tostring(m))
        local b = LuaFramework.LuaBehaviour.Create(Engine.GameObject.New("Actor"), {})
        assert(b.gameObject.name == "Actor" and b ~= m)
        assert(m.gameObject:GetComponent(LuaFramework.LuaManager) == m)
        LuaFramework.LuaManager.instance = nil
        assert(LuaFramework.LuaManager.instance == nil)
        LuaFramework.LuaManager.instance = m
        assert(LuaFramework.LuaManager.instance == m)
    )lua");
    // The script cannot find an inactive object by name, so the component is fetched natively and
    // passed in as a global.
    auto* driver = go->getComponent<Driver>();
    manager->lua->setGlobal("driver", driver);
    // Assigning an unknown member must raise an error; otherwise a misspelt field name in a script
    // would be accepted silently.
    run(R"lua(
        assert(driver.isShowFPS == false)
        driver.isShowFPS = true
        assert(tostring(driver):find("Boot"))
        driver:startScreenShot(function() end, "target")
        assert(not pcall(function() driver.noSuchMember = 1 end))
    )lua");
    // The script's write and its method call are both checked on the native component, which shows
    // that the global refers to it and not to a copy.
    EXPECT_TRUE(driver->isShowFPS);
    EXPECT_TRUE(driver->_isScreenShot);
}

TEST_F(InterfaceTest, HostLuaDelegateChannelsFromScripts) {
    // The table got is deliberately global, so native code can read the results after this chunk
    // has ended. The socket channel is fired from the script with "a\0b", a body with a zero byte
    // in the middle. New makes a separate hub and leaves the shared one in place.
    run(R"lua(
        local H = GameLib.hostLua.HostLuaDelegate
        local hub = H.initstance
        assert(hub ~= nil and H.initstance == hub, "made on first use, one object")
        got = {}
        hub:setLuaToCSTickCallBack(function(dt) got.tick = dt end)
        hub:setLuaToCSSocketReciveCallBack(function(bytes) got.bytes = bytes end)
        hub:setLuaToCSActionEventCallBack(function(text) got.action = text end)
        hub:setLuaToCSAppPauseCallBack(function(p) got.pause = p end)
        hub:setCSTOLuaSocketReciveCallBack("a\0b")
        local other = H.New()
        assert(other ~= hub)
        assert(tostring(other):find("HostLuaDelegate"), tostring(other))
    )lua");
    // Fetched natively, this must be the hub the script just registered on, or none of the values
    // read below would arrive.
    auto& hub = GameLib::hostLua::HostLuaDelegate::instance();
    hub.setHostToLuaTickCallBack(0.25f);
    hub.setCSTOLuaActionCallBack("jump");
    hub.setCSTOLuaAppPauseCallBack(true);
    // 0.25 and 0.5 have exact binary forms, so a float survives the conversion to a script number
    // and can be compared without a tolerance.
    EXPECT_EQ(number("got.tick"), 0.25);
    EXPECT_EQ(text("got.action"), "jump");
    EXPECT_EQ(text("got.pause"), "true");
    // A length of 3 shows that the body is passed by length: treating it as zero-terminated text
    // would leave only "a".
    EXPECT_EQ(number("#got.bytes"), 3);
    // A script may replace the process-wide hub; native code then uses that one.
    run(R"lua(
        local H = GameLib.hostLua.HostLuaDelegate
        local mine = H.New()
        mine:setLuaToCSTickCallBack(function(dt) got.mine = dt end)
        H.initstance = mine
    )lua");
    // The hub is fetched again because the earlier reference belongs to the one just replaced, and
    // holding on to that reference would no longer be valid use.
    GameLib::hostLua::HostLuaDelegate::instance().setHostToLuaTickCallBack(0.5f);
    EXPECT_EQ(number("got.mine"), 0.5);
    // The old callback must not have run as well: got.tick keeps the 0.25 of the earlier tick
    // while got.mine takes 0.5.
    EXPECT_EQ(number("got.tick"), 0.25);
}

TEST_F(InterfaceTest, DriverGivesScriptsThePipelineHandlesAndCamerasTheirPipelineData) {
    auto pipeline = std::make_shared<engine::RenderPipelineAsset>();
    auto rendererData = std::make_shared<engine::ScriptableRendererData>();
    // One renderer is listed so that the script can tell a working count from a default of zero.
    pipeline->setRendererDataList({rendererData});
    auto* driver = host->addComponent<Driver>(&LuaFramework::registerShellClasses);
    driver->currentPipeline = pipeline;
    driver->currentRendererData = rendererData;
    engine::GameObject::create("cam")->addComponent<engine::Camera>();
    // The renderer data is set to nil and then restored from a script local, which tests both
    // directions of the property. Fetching the camera's pipeline data twice must give the same
    // object; otherwise the setting written at the end could land on a temporary and be lost.
    run(R"lua(
        local driver = Engine.GameObject.Find("Driver"):GetComponent(Driver)
        assert(driver.currentPipeline.rendererDataCount == 1)
        assert(driver.currentRendererData.rendererFeatureCount == 0)
        local data = driver.currentRendererData
        driver.currentRendererData = nil
        assert(driver.currentRendererData == nil)
        driver.currentRendererData = data
        assert(driver.currentRendererData == data, "the same object comes back")

        local camera = Engine.GameObject.Find("cam"):GetComponent(Engine.Camera)
        local cameraData = LuaFramework.Util.GetPipelineCameraData(camera)
        assert(cameraData ~= nil and cameraData == LuaFramework.Util.GetPipelineCameraData(camera))
        cameraData.renderPostProcessing = true
    )lua");
    // Comparing shared pointers checks identity: after its trip through nil and back, the driver
    // holds the very object made above, not an equal copy.
    EXPECT_EQ(driver->currentRendererData, rendererData);
}
