/*
 * Checks how script files are found, loaded and named in errors. Small Lua files are written to
 * temporary folders, the folders become search paths of a loader, and the files then run through
 * doFile or require, which share the state's loader. Results are read back from Lua globals or
 * from the text of a caught ScriptError.
 */
#include "ScriptFixture.h"

using engine::script::FileLoader;
using engine::script::ScriptError;

using LoaderTest = ScriptFixture;

TEST_F(LoaderTest, SearchPathsAreTriedInTheOrderAdded) {
    TempFolder first, second;
    second.write("Game.lua", "which = 'second'");
    second.write("Only.lua", "only = true");
    first.write("Game.lua", "which = 'first'");
    FileLoader loader;
    loader.addSearchPath(first.path());
    loader.addSearchPath(second.path().substr(0, second.path().size() - 1));  // no trailing separator
    EXPECT_EQ(loader.find("Game.lua"), first.path() + "Game.lua");
    EXPECT_EQ(loader.find("Game"), first.path() + "Game.lua");
    // The expected path has its separator although the search path was added without one, so the
    // loader must supply it.
    EXPECT_EQ(loader.find("Only.lua"), second.path() + "Only.lua");
    EXPECT_FALSE(loader.find("Absent.lua"));
    EXPECT_FALSE(loader.find(""));

    // The state gets a copy of the loader, search paths included; the value of which then shows
    // which Game.lua ran.
    state.setLoader(std::make_shared<FileLoader>(loader));
    state.doFile("Game.lua");
    EXPECT_EQ(state.globals().get("which").toString(), "first");
}

TEST_F(LoaderTest, RequireFindsDottedModulesThroughTheSearchPaths) {
    TempFolder folder;
    // loads goes up on each execution, so it stays at 1 if the second require returns the cached
    // table.
    folder.write("ui/panel.lua", "loads = (loads or 0) + 1 return {title = 'panel'}");
    folder.write("broken.lua", "return {");
    state.loader().addSearchPath(folder.path());
    state.doString(R"lua(
        local panel = require "ui.panel"
        assert(panel.title == "panel")
        assert(rawequal(require "ui.panel", panel) and loads == 1, "loaded once")
        local ok, message = pcall(require, "ui.missing")
        assert(not ok and string.find(message, "no file 'ui/missing.lua' in the script search paths", 1, true), message)
        ok, message = pcall(require, "broken")
        assert(not ok and string.find(message, "broken.lua", 1, true), message)
    )lua",
                   "t");
}

TEST_F(LoaderTest, RunningAFileReportsItsPathInErrors) {
    TempFolder folder;
    folder.write("Fails.lua", "\nerror('from file')");
    state.loader().addSearchPath(folder.path());
    try {
        state.doFile("Fails.lua");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.message(), folder.path() + "Fails.lua:2: from file");
    }
    try {
        state.doFile("Nowhere.lua");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_NE(e.message().find("cannot find script 'Nowhere.lua'"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find(folder.path()), std::string::npos) << e.message();
    }
}

TEST_F(LoaderTest, FilesAreTextOnly) {
    TempFolder folder;
    folder.write("Compiled.lua", std::string("\x1bLua\x51", 5) + "rest");
    // The literal is split because b is a hex digit and would otherwise join the \xBF escape.
    folder.write("Bom.lua",
                 "\xEF\xBB\xBF"
                 "bom = 1");
    folder.write("Shebang.lua", "#!/usr/bin/lua\nerror('line two')");
    state.loader().addSearchPath(folder.path());
    EXPECT_THROW(state.doFile("Compiled.lua"), ScriptError);
    state.doFile("Bom.lua");
    EXPECT_EQ(state.globals().get("bom").toNumber(), 1);
    try {
        state.doFile("Shebang.lua");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_NE(e.message().find("Shebang.lua:2: line two"), std::string::npos) << e.message();
    }
    state.doString("assert(not pcall(require, 'Compiled'))", "t");
}
