// The runtime manager on a real state and engine: creation, search paths, the main
// script and its failure path, calls into scripts and closing.
#include <algorithm>
#include <filesystem>

#include "engine/script/ScriptLooper.h"
#include "shell/boot/AppConst.h"
#include "shell/boot/Driver.h"
#include "shell/boot/GameManager.h"
#include "shell/script/register/ShellBindings.h"
#include "tests/shell/script/ScriptHost.h"

namespace {

using LuaFramework::AppConst;
using LuaFramework::LuaManager;
using LuaFramework::Util;
using shelltest::ScriptHostTest;

// Adds nothing to the base fixture, but gives these tests a suite name of their own. Unlike the
// interface fixtures it creates no manager, because the tests differ in when and how creation has
// to happen.
class LuaManagerTest : public ScriptHostTest {};

// Lines from the first one starting with `first`, `n` of them.
std::vector<std::string> linesFrom(const std::vector<std::string>& all, const std::string& first, size_t n) {
    // Matches by prefix, since many log lines continue with a path or an error text that varies
    // between runs.
    auto it =
        std::find_if(all.begin(), all.end(), [&](const std::string& l) { return l.rfind(first, 0) == 0; });
    std::vector<std::string> out;
    // Takes consecutive lines, so an unexpected line in between shows up as a mismatch. If nothing
    // matches, the result is empty, and if the log ends early it is shorter than n; callers
    // therefore compare the whole vector or check its size before indexing.
    for (; it != all.end() && out.size() < n; ++it) out.push_back(*it);
    return out;
}

}  // namespace

TEST_F(LuaManagerTest, CreationOpensTheModulesAndRegistersEveryClassWithAnEmptyStack) {
    createManager();
    EXPECT_EQ(LuaManager::instance.get(), manager);
    ASSERT_TRUE(manager->lua && manager->lua->alive());
    ASSERT_TRUE(manager->loader);
    // Creation alone neither makes the pump nor runs Game.lua; both wait for InitStart.
    EXPECT_FALSE(manager->loop);
    EXPECT_FALSE(manager->isLoadGameLua);
    // Opening modules and registering classes push many values, and one left behind would shift
    // the stack for every later native call.
    EXPECT_EQ(lua_gettop(manager->lua->lua()), 0);
    // lpeg.match returns the position after the match, so "ab" at the start of "abc" gives 3. The
    // bit check is 11110000 and 00111100, leaving 00110000, or 0x30. The safe variant of cjson
    // returns nil for broken text where the plain one would raise an error, so the two must be
    // distinct modules.
    run(R"lua(
        assert(type(lpeg) == "table" and lpeg.match(lpeg.P("ab"), "abc") == 3)
        assert(bit.band(0xF0, 0x3C) == 0x30)
        local cjson, safe = require "cjson", require "cjson.safe"
        assert(cjson.decode('{"a":[1,2]}').a[2] == 2)
        assert(safe.decode("{broken") == nil)
        assert(package.loaded["cjson"] == cjson and package.loaded["cjson.safe"] == safe)
        -- The engine's classes come first, the shell's after them.
        for _, name in ipairs {"Engine.GameObject", "Engine.Behaviour", "Driver", "LuaFramework.Util",
                               "LuaFramework.AppConst", "LuaFramework.LuaBehaviour", "LuaFramework.LuaManager",
                               "LuaFramework.SDKManager", "GameLib.hostLua.HostLuaDelegate"} do
            local t = _G
            for part in name:gmatch("[^.]+") do t = t[part] end
            assert(t ~= nil, name .. " is not registered")
        end
        -- Callback constructors are ready for members that take native callbacks.
        assert(Engine.CallbackFloat.New(function() end))
        assert(LuaFramework.LuaManager.instance ~= nil)
    )lua");
}

// The modules without globals open on their first require: whenever that comes, it
// gives the one module, as an eager open would.
TEST_F(LuaManagerTest, ModulesRequiredLateAreOneWorkingModule) {
    createManager();
    // The collection runs before most of the modules are required, so whatever opens them later
    // has to survive it. rawequal bypasses any __eq metamethod and proves that repeated requires
    // and package.loaded hold one table. Requiring "pb.slice" first covers a sub-module opened
    // before its library. tohex prints the bytes of "AB", 0x41 and 0x42, with a space between.
    run(R"lua(
        local sub = require "pb.slice"  -- a sub-module before its library
        assert(type(sub.new) == "function")
        Engine.GameObject.New("used first")
        collectgarbage()
        for _, name in ipairs {"pb", "pb.io", "pb.conv", "pb.buffer", "pb.slice", "pb.unsafe", "sproto.core",
                               "cjson", "cjson.safe"} do
            local first = require(name)
            assert(type(first) == "table", name)
            assert(rawequal(require(name), first) and rawequal(package.loaded[name], first), name)
        end
        assert(require("cjson").encode({1, 2}) == "[1,2]")
        assert(require("pb").tohex("AB") == "41 42")
        assert(type(protobuf.c) == "table" and package.loaded["protobuf.c"] == protobuf.c)
    )lua");
}

TEST_F(LuaManagerTest, InitLuaPathLogsItsFiveLinesAndAddsTheFiveSearchPathsInOrder) {
    createManager();
    // Called directly, without InitStart, so the log and the search paths are seen before any
    // script file has been looked for.
    manager->InitLuaPath();
    const engine::Application& app = engine().application();
    const std::string root = app.dataPath() + "/LuaFramework";
    // The search starts at the first line beginning with "dataPath="; "Util.DataPath=" cannot
    // match by mistake because it begins differently.
    EXPECT_EQ(linesFrom(lines(), "dataPath=", 5),
              (std::vector<std::string>{
                  "dataPath=" + app.dataPath(), "streamingAssetsPath=" + app.streamingAssetsPath(),
                  "Util.DataPath=" + Util::DataPath(), "Util.AppContentPath=" + Util::AppContentPath(),
                  "FrameworkRoot=" + AppConst::FrameworkRoot()}));
    EXPECT_EQ(AppConst::FrameworkRoot(), root);
    // Comparing whole vectors fixes the order as well as the content, and that order matters when
    // one file name exists in several folders. Util::DataPath() already ends with a slash, so
    // "lua/" is appended directly, while app.dataPath() has none and needs "/lua/".
    EXPECT_EQ(manager->loader->searchPaths(),
              (std::vector<std::string>{root + "/Lua/", root + "/" + engine::script::kScriptFolder + "/",
                                        app.dataPath() + "/lua/", Util::DataPath() + "lua/",
                                        Util::DataPath() + "gamelua/"}));
    // The state finds files through the manager's loader.
    EXPECT_EQ(&manager->lua->loader(), manager->loader.get());
}

TEST_F(LuaManagerTest, StartRunsGameLuaThenStartWithTheManagersObjectThenThePump) {
    // Set to 1 first so that the 0 expected below can only come from the start itself.
    engine().application().setVSyncCount(1);
    // The counter is reset at file level, so its value tells how often Start ran since Game.lua
    // was last loaded. Start also launches a coroutine that can finish only if something advances
    // the looper, which makes waited the proof that the pump runs.
    startManager(R"lua(
        started = 0
        function Start(go)
            started = started + 1
            startedWith = go.name
            startedSame = (go == LuaFramework.LuaManager.instance.gameObject)
            coroutine.start(function() coroutine.waitFrames(2) waited = Looper.frameCount end)
        end
    )lua");
    EXPECT_TRUE(manager->isLoadGameLua);
    EXPECT_EQ(number("started"), 1);
    EXPECT_EQ(text("startedWith"), "Driver");
    EXPECT_EQ(text("startedSame"), "true");
    EXPECT_EQ(engine().application().vSyncCount(), 0);
    auto all = lines();
    // Both lines must be adjacent: the start is announced and Game.lua is entered with nothing
    // logged in between.
    EXPECT_EQ(linesFrom(all, "LuaManager start 2", 2),
              (std::vector<std::string>{"LuaManager start 2", "#############Enter#####Game.lua##########"}));
    // The pump is the layer's looper on the same object, bound to the state.
    ASSERT_TRUE(manager->loop);
    EXPECT_EQ(manager->loop->gameObject(), host);
    EXPECT_TRUE(manager->loop->bound());
    frames(3);
    // The coroutine resumes after two looper frames, and three engine frames leave room for it.
    // Only a lower bound is checked, so the exact frame of the resumption is not fixed here.
    EXPECT_GE(number("waited"), 2);

    // Started again from a script: one pump still.
    run("ticks = 0 LuaFramework.LuaManager.instance:InitStart() Looper.frame:add(function() ticks = ticks + "
        "1 end)");
    // Without the reload, the second Start would have raised the old count to 2.
    EXPECT_EQ(number("started"), 1) << "Game.lua ran again and reset the count before Start";
    frames(2);
    // The component count rules out a second looper on the object, and two calls in two frames
    // rule out the function being run twice per frame.
    EXPECT_EQ(host->getComponents<engine::script::ScriptLooper>().size(), 1u);
    EXPECT_EQ(number("ticks"), 2);
}

TEST_F(LuaManagerTest, AMissingStartIsOnlyReportedByTheMissLog) {
    engine().application().setVSyncCount(1);
    // A Game.lua without Start still counts as loaded. The missing function gives one log line,
    // the failure path is not taken, and vertical sync is switched off as in a normal start.
    startManager("loaded = true");
    EXPECT_TRUE(manager->isLoadGameLua);
    EXPECT_EQ(count("script function 'Start' not found"), 1);
    EXPECT_EQ(countPrefix("######Game.lua####ERROR"), 0);
    EXPECT_EQ(engine().application().vSyncCount(), 0);
}

TEST_F(LuaManagerTest, AFailingGameLuaOrStartLogsTheErrorAndLoadsTheRestartScene) {
    // One way for the start to fail. The loaded field says whether Game.lua itself ran to its end,
    // so it is true only for the error inside Start. The traceback field marks the errors raised
    // by running code; a syntax error is found before anything is called, so no call stack is
    // demanded of it.
    struct Case {
        const char* name;
        const char* gameLua;
        const char* message;
        bool loaded;
        bool traceback;
    };
    const Case cases[] = {
        {"syntax error", "function Start(", "Game.lua:1:", false, false},
        {"runtime error", "error('game failed')", "game failed", false, true},
        {"error in Start", "function Start() error('start failed') end", "start failed", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an engine and host state of its own, so the single error line and the
        // restart count belong to this case only.
        useEngine(engine::PlatformKind::Desktop);
        resetHostState();
        int restarts = 0;
        // The scene's builder counts its runs, which separates a load that was merely requested
        // from one that took place.
        engine().scenes().registerScene("RestartScene", [&](engine::Engine&) { ++restarts; });
        engine().application().setVSyncCount(1);
        startManager(c.gameLua);
        // The error must be in the same log entry as the heading, since the checks below search
        // only that entry.
        auto error = linesFrom(lines(), "######Game.lua####ERROR###lua文件出错,删除解压重启#####", 1);
        ASSERT_EQ(error.size(), 1u);
        EXPECT_NE(error[0].find(c.message), std::string::npos) << error[0];
        if (c.traceback) {
            EXPECT_NE(error[0].find("stack traceback"), std::string::npos) << "the full error text";
        }
        EXPECT_EQ(manager->isLoadGameLua, c.loaded);
        EXPECT_EQ(engine().application().vSyncCount(), 1) << "no vertical-sync change after a failure";
        // The desktop's start-up files are its shipped sources: they stay.
        EXPECT_TRUE(std::filesystem::exists(gameluaFolder() + "Game.lua"));
        EXPECT_EQ(countPrefix("######删除文件#####"), 0);
        // The load is only requested during the failing start and happens on the next frame, so
        // the count is 0 here and 1 after frames(1).
        EXPECT_EQ(restarts, 0);
        frames(1);
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(engine().scenes().activeSceneName(), "RestartScene");
    }
}

TEST_F(LuaManagerTest, OnAPhoneAFailedStartDeletesExactlyTheSevenExtractedFilesInListOrder) {
    useEngine(engine::PlatformKind::Ios);
    resetHostState();
    // The package path has to be computed before it is read on the next line, and on a phone it
    // depends on the version.
    AppConst::InitPackagePath();
    const std::string gamelua = AppConst::GetPackageOutPath() + "gamelua/";
    // The expected paths below are built from gamelua, so it has to be the same folder the test
    // harness uses.
    ASSERT_EQ(gamelua, gameluaFolder());
    const auto& list = LuaFramework::GameManager::luaFileList;
    ASSERT_EQ(list.size(), 7u);
    // Each file gets harmless content, a comment holding its own name, so only the broken Game.lua
    // written later can make the start fail.
    for (const std::string& name : list) writeGameFile(name, "-- " + name);
    std::filesystem::remove(gamelua + "GameSDK.lua");  // a missing one is skipped
    writeGameFile("Other.lua", "-- not a start-up file");
    engine().scenes().registerScene("RestartScene", [](engine::Engine&) {});

    createManager();
    // The extracted start-up script is found in the version folder too.
    std::filesystem::copy_file(std::string(SHELL_SCRIPT_LAYER_DIR) + "/" + engine::script::kStartupScript,
                               gamelua + engine::script::kStartupScript,
                               std::filesystem::copy_options::overwrite_existing);
    // Written last, so it replaces any earlier content. The doubled equals sign is a syntax error,
    // which makes the start fail before any game code runs.
    writeGameFile("Game.lua", "local x = = 1");
    manager->InitStart();

    std::vector<std::string> deleted;
    for (const auto& l : lines()) {
        // Cutting off the prefix leaves just the path, so the log can be compared with a list of
        // paths in order.
        if (l.rfind("######删除文件#####", 0) == 0)
            deleted.push_back(l.substr(std::string("######删除文件#####").size()));
    }
    std::vector<std::string> expected;
    for (const std::string& name : list) {
        // The expected list follows luaFileList, minus the file removed beforehand: seven names
        // give six deletion lines, because a missing file is skipped without one.
        if (name != "GameSDK.lua") expected.push_back(gamelua + name);
    }
    EXPECT_EQ(deleted, expected);
    for (const std::string& name : list) EXPECT_FALSE(std::filesystem::exists(gamelua + name)) << name;
    // The deletion goes by the list and does not empty the folder, so files that are not on it
    // survive.
    EXPECT_TRUE(std::filesystem::exists(gamelua + "Other.lua"));
    // No frame has run since the failure, so the restart scene is still waiting to be loaded.
    EXPECT_TRUE(engine().scenes().loadPending());
}

TEST_F(LuaManagerTest, CallFunctionReturnsAllResultsOrEmptyAndNeverRaises) {
    // pair ends with an explicit nil to test that trailing nils are counted, and failing numbers
    // its errors so that each logged line can be traced to its call.
    startManager(R"lua(
        calls = 0
        function pair(a, b) return a + b, a .. "-" .. b, nil end
        function failing() calls = calls + 1 error("broken " .. calls) end
        notAFunction = 5
    )lua");
    auto& state = *manager->lua;
    auto sum = manager->Call("pair", 2, 3);
    ASSERT_TRUE(sum);
    // The size is 3, not 2: the final nil is a result like the others and is kept.
    ASSERT_EQ(sum->size(), 3u);
    EXPECT_EQ((*sum)[0].toNumber(), 5);
    EXPECT_EQ((*sum)[1].toString(), "2-3");
    EXPECT_TRUE((*sum)[2].isNil());

    state.doString("a1, a2 = 7, 8", "t");
    // This form takes script values instead of native ones. They are read from the same state that
    // runs the function, and 7 and 8 give 15.
    auto viaValues = manager->CallFunction("pair", {state.globals().get("a1"), state.globals().get("a2")});
    ASSERT_TRUE(viaValues);
    EXPECT_EQ((*viaValues)[0].toNumber(), 15);

    // Clearing the log first limits the counts below to the calls that follow.
    console->clear();
    // An empty result means that the call did not succeed, which differs from a successful call
    // returning nothing, where the result exists and is empty. Callers have to test it before
    // indexing.
    EXPECT_FALSE(manager->Call("missing"));
    EXPECT_FALSE(manager->Call("notAFunction"));
    EXPECT_EQ(countPrefix("funcName="), 0) << "a miss is the binding layer's line only";
    EXPECT_EQ(count("script function 'missing' not found"), 1);

    for (int frame = 1; frame <= 3; ++frame) {
        // The argument is ignored by failing, so the failure comes only from its own error call. A
        // frame passes after each call to imitate a function called once per frame.
        EXPECT_FALSE(manager->Call("failing", 0.5f));
        frames(1);
    }
    EXPECT_EQ(number("calls"), 3) << "called again after every failure";
    auto all = lines();
    std::vector<std::string> logged;
    for (const auto& l : all) {
        if (l.rfind("funcName=failing,message=", 0) == 0) logged.push_back(l);
    }
    ASSERT_EQ(logged.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The numbers must rise from 1 to 3 in log order, which shows that each line is a new
        // failure and not a repeat of the first.
        EXPECT_NE(logged[i].find("broken " + std::to_string(i + 1)), std::string::npos) << logged[i];
        EXPECT_EQ(logged[i].find("stack traceback"), std::string::npos) << "the message only";
    }

    // From a script, with and without the argument array.
    run(R"lua(
        local m = LuaFramework.LuaManager.instance
        local r = m:CallFunction("pair", {4, 5})
        assert(r[1] == 9 and r[2] == "4-5", tostring(r[1]))
        assert(m:CallFunction("missing") == nil)
        assert(m:CallFunction("failing") == nil)
        function noArgs(...) return select("#", ...) end
        assert(m:CallFunction("noArgs")[1] == 0)
    )lua");
}

TEST_F(LuaManagerTest, GameTickErrorsAreLoggedWithTheirNameEveryFrameAndTheNextFrameCallsAgain) {
    // The tick and its delta are stored before the error is raised, so they survive the failure
    // and can be read afterwards.
    startManager(R"lua(
        ticks, deltas = 0, {}
        function gameTick(dt)
            ticks = ticks + 1
            deltas[ticks] = dt
            error("tick " .. ticks)
        end
    )lua");
    for (int i = 0; i < 3; ++i) {
        frames(1);
        manager->Call("gameTick", engine().time().deltaTime());
    }
    EXPECT_EQ(number("ticks"), 3);
    // The delta recorded in the second frame is compared with that of the third, which works only
    // because the test engine steps by equal times.
    EXPECT_NEAR(number("deltas[2]"), engine().time().deltaTime(), 1e-6);
    EXPECT_EQ(countPrefix("funcName=gameTick,message="), 3);
    auto logged = linesFrom(lines(), "funcName=gameTick,message=", 1);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("tick 1"), std::string::npos);
}

TEST_F(LuaManagerTest, DoFileLuaDoStringAndLuaGCPassTheirErrorsOn) {
    startManager("");
    writeGameFile("Extra.lua", "extra = (extra or 0) + 1");
    manager->DoFile("Extra.lua");
    // The name works with or without its extension, and the file runs again each time, unlike with
    // require, which would return the loaded module. Two runs therefore raise extra to 2, and the
    // later call from a script raises it to 3.
    manager->DoFile("Extra");
    EXPECT_EQ(number("extra"), 2);
    EXPECT_THROW(manager->DoFile("Nowhere.lua"), engine::script::ScriptError);

    try {
        manager->LuaDoString("x = = 1");
        // Reached only if no exception was thrown; without it, a missing error would let the test
        // pass.
        ADD_FAILURE() << "no error";
    } catch (const engine::script::ScriptError& e) {
        // The chunk name "LuaState" appears in the position prefix, so scripts and logs can tell
        // text run through LuaDoString from code in files.
        EXPECT_NE(e.message().find("[string \"LuaState\"]:1:"), std::string::npos) << e.message();
    }
    try {
        manager->LuaDoString("error('at run time')");
        ADD_FAILURE() << "no error";
    } catch (const engine::script::ScriptError& e) {
        // A runtime error carries the same chunk name and line as a syntax error, followed by the
        // message given to error.
        EXPECT_NE(e.message().find("[string \"LuaState\"]:1: at run time"), std::string::npos) << e.message();
    }
    manager->LuaGC();

    // From a script the errors reach the calling script.
    run(R"lua(
        local m = LuaFramework.LuaManager.instance
        m:LuaDoString("fromString = 7")
        assert(fromString == 7)
        local ok, err = pcall(m.LuaDoString, m, "local = 1")
        assert(not ok and err:find('[string "LuaState"]', 1, true), err)
        ok, err = pcall(m.DoFile, m, "Nowhere.lua")
        assert(not ok and err:find("Nowhere.lua", 1, true), err)
        m:DoFile("Extra.lua")
        assert(extra == 3)
        m:LuaGC()
    )lua");
}

TEST_F(LuaManagerTest, AManagerGivenNoShellClassesSaysSoInOneErrorLine) {
    // The component is added without the registration argument used elsewhere, so it can open the
    // state and the engine's classes but has no shell classes to add.
    auto* bare = engine::GameObject::create("Bare")->addComponent<LuaManager>();
    ASSERT_TRUE(bare->lua && bare->lua->alive());
    std::vector<std::string> errors;
    // Only entries of error severity are collected, so ordinary start-up lines do not disturb the
    // count of one.
    for (const auto& entry : console->entries()) {
        if (entry.type == engine::LogType::Error) errors.push_back(entry.message);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no registration of the shell's classes"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find('\n'), std::string::npos) << errors[0];
    // The state remains usable: the engine's classes are there, while the shell's two top-level
    // names are absent.
    bare->lua->doString("assert(Engine.GameObject ~= nil and Driver == nil and LuaFramework == nil)", "bare");
}

TEST_F(LuaManagerTest, ShowFPSSwitchesTheOverlayOfTheDriverOnTheSameObject) {
    // On an inactive object the components are not created yet, so Driver does not boot.
    auto* go = engine::GameObject::create("Driver");
    go->setActive(false);
    auto* driver = go->addComponent<Driver>(&LuaFramework::registerShellClasses);
    auto* local = go->addComponent<LuaManager>(&LuaFramework::registerShellClasses);
    // A second driver elsewhere shows that the lookup stays on the manager's own object; a search
    // over all objects could switch the wrong overlay.
    auto* otherObject = engine::GameObject::create("Other");
    otherObject->setActive(false);
    auto* other = otherObject->addComponent<Driver>(&LuaFramework::registerShellClasses);
    local->showFPS(true);
    EXPECT_TRUE(driver->isShowFPS);
    EXPECT_FALSE(other->isShowFPS);
    local->showFPS(false);
    EXPECT_FALSE(driver->isShowFPS);
    // Without a Driver beside it nothing happens.
    createManager()->showFPS(true);
}

TEST_F(LuaManagerTest, CloseEmptiesItsFieldsAndLaterCallsAreLoggedAsFailures) {
    startManager("function f() return 1 end");
    engine::script::ScriptLooper* looper = manager->loop.get();
    ASSERT_TRUE(looper);
    // This handle is held across Close, because the manager's own pointers are empty afterwards
    // and could not show whether the state was really disposed.
    auto function = manager->lua->getFunction("f");
    manager->Close();
    EXPECT_FALSE(manager->lua);
    EXPECT_FALSE(manager->loader);
    EXPECT_FALSE(manager->loop);
    EXPECT_FALSE(function->isSet()) << "the state is disposed";
    EXPECT_EQ(LuaManager::instance.get(), manager) << "the component itself lives on";
    // After closing, Call keeps its rule of not raising: it logs the failure and returns nothing.
    // LuaDoString, which passes its errors on, throws instead.
    EXPECT_FALSE(manager->Call("f"));
    EXPECT_EQ(countPrefix("funcName=f,message="), 1);
    EXPECT_THROW(manager->LuaDoString("x = 1"), engine::script::ScriptError);
    // The manager lets go of the pump at once, but the component is removed from its object only
    // when a frame has run.
    frames(1);
    EXPECT_EQ(host->getComponent<engine::script::ScriptLooper>(), nullptr) << "the pump is destroyed";
    manager->Close();  // twice is harmless
}

TEST_F(LuaManagerTest, CloseFromInsideAScriptDisposesTheStateOnceTheScriptHasReturned) {
    startManager("function later() return 1 end");
    auto function = manager->lua->getFunction("later");
    // Close is called while this chunk is still running on the state, so freeing it at once would
    // pull it from under the script. The manager's field is emptied immediately, which is why
    // LuaDoString already reports "closed", while the chunk can still set globals and use pcall.
    run(R"lua(
        local m = LuaFramework.LuaManager.instance
        m:Close()
        afterClose = true  -- the script goes on in its state
        local ok, err = pcall(m.LuaDoString, m, "x = 1")
        assert(not ok and err:find("closed"), err)
    )lua");
    EXPECT_FALSE(manager->lua);
    frames(1);
    EXPECT_FALSE(function->isSet()) << "disposed at the next frame";
}

TEST_F(LuaManagerTest, ADestroyedManagerCountsAsAbsentAndItsStateIsClosed) {
    startManager("function f() return 1 end");
    auto function = manager->lua->getFunction("f");
    // Destruction is deferred: the object is only marked here, so the static instance reads as
    // empty before the component's clean-up has closed the state.
    engine::GameObject::destroy(host);
    EXPECT_FALSE(LuaManager::instance) << "absent at once";
    frames(1);
    EXPECT_FALSE(function->isSet()) << "its destruction closed the state";

    // Destroyed from inside one of its own scripts, immediately.
    startManager("function f() return 1 end");
    // Fetched again, since the earlier handle belongs to the state that has just been closed.
    function = manager->lua->getFunction("f");
    // The assignment after the destruction has to execute in a state whose manager is already
    // gone, so the state must outlive the running chunk.
    run("Engine.Object.DestroyImmediate(LuaFramework.LuaManager.instance.gameObject) gone = true");
    EXPECT_FALSE(LuaManager::instance);
    // The next manager's creation disposes what the destroyed one left running.
    createManager();
    EXPECT_FALSE(function->isSet());
}

// Native calls of a global reuse its reference while the global holds the same function;
// scripts replacing, removing or hiding it behind a metatable are seen at the next call.
TEST_F(LuaManagerTest, ACalledGlobalIsFoundAnewWheneverScriptsChangeIt) {
    startManager("function tick() return 'first' end");
    // Turns a call into one comparable word: "none" when the call fails or returns nothing, and
    // "?" when the first result has no text form.
    auto result = [&](const char* name) {
        auto r = manager->Call(name);
        return r && !r->empty() ? (*r)[0].toString().value_or("?") : std::string("none");
    };
    EXPECT_EQ(result("tick"), "first");
    // One change made by a script, the global called after it, and the word expected. The rows
    // share one state and build on each other, so their order matters: the metatable set in one
    // row stays until the next removes it.
    struct Case {
        const char* change;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"", "tick", "first"},
        {"function tick() return 'second' end", "tick", "second"},
        {"tick = nil", "tick", "none"},
        {"tick = 5", "tick", "none"},
        {"tick = nil setmetatable(_G, {__index = function(_, k)"
         "  if k == 'tick' then return function() return 'inherited' end end "
         "end})",
         "tick", "inherited"},
        {"setmetatable(_G, nil) function tick() return 'third' end", "tick", "third"},
        {"Game = {tick = function() return 'dotted' end}", "Game.tick", "dotted"},
        {"Game.tick = function() return 'dotted again' end", "Game.tick", "dotted again"},
    };
    for (const Case& c : cases) {
        run(c.change);
        // The first call has to notice the change; the second, with nothing changed since, has to
        // give the same answer from whatever the first call stored.
        EXPECT_EQ(result(c.name), c.expected) << c.change;
        EXPECT_EQ(result(c.name), c.expected) << c.change << " (second call)";
    }
    // Each row calls its function twice, so the nil row and the number row give two lines each.
    // The counts are of whole lines: a search for part of a line would also find the two "it is a
    // number" lines here and give 4.
    EXPECT_EQ(count("script function 'tick' not found"), 2) << "nil, each call";
    EXPECT_EQ(count("script function 'tick' not found: it is a number"), 2);
}
