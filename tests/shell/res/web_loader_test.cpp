// BaseWebLoader as scripts use it: a real Lua state with every registration, real files served
// through file:// URLs by the engine's web requests.
#include <chrono>
#include <thread>

#include "engine/assets/PackageWriter.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Texture.h"
#include "engine/net/WebRequest.h"
#include "engine/script/ScriptCall.h"
#include "shell/res/BaseWebLoader.h"
#include "tests/shell/script/ScriptHost.h"
#include "tools/shelldev/HttpServer.h"

namespace {

// Checks a loader end to end from the scripts' side. The constructor gives the Lua state a
// recording callback that appends to the global calls; a test writes its files into the save
// folder, starts a load with doLoad and alternates engine frames with tick until isComplete,
// because a result is handed over inside tick. Lua asserts then look at the recorded call, and run
// turns a failed assert into a test failure. Later tests use an HTTP server, raise an error in the
// callback, or hold the loader natively.
class WebLoaderTest : public shelltest::ScriptHostTest {
protected:
    WebLoaderTest() {
        createManager();
        // The count n includes the target, so a delivery of target, state, URL and content has n
        // == 4. It is taken with select('#') because a nil content at the end would not show
        // reliably in the table's length.
        run(R"lua(
            calls = {}
            function record(target, ...)
                -- the arguments after the target are k[1], k[2], ...
                calls[#calls + 1] = {target = target, n = select('#', ...) + 1, ...}
            end
        )lua");
    }
    // The result is pasted between single quotes into Lua chunks, so a name must hold no quote or
    // backslash.
    std::string url(const std::string& name) const { return "file://" + folder.save() + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) {
        shelltest::writeText(folder.save() + "/" + name, bytes);
        return url(name);
    }
    // Frames, each with a tick of `loader` from Lua, until it is complete.
    bool tickUntilComplete(const std::string& loader) {
        // Each round sleeps a millisecond to leave the request real time, so a stuck load gives up
        // after five seconds at the least. The tick follows the frame because a request does not
        // finish before a frame has run.
        for (int i = 0; i < 5000; ++i) {
            frames(1);
            run(loader + ":tick()");
            if (number(loader + ".isComplete and 1 or 0") == 1) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

TEST_F(WebLoaderTest, EachLoaderTypeHandsOverItsContent) {
    engine::PackageWriter package;
    package.add("greeting", engine::EntryKind::Text, std::string_view("hello"));
    package.writeFile(folder.save() + "/pack.u");
    engine::Texture picture(3, 2);
    // The far corner of a picture with unequal sides, so swapped axes would show. Green 20 reads
    // back as 20 / 255, about 0.078, which passes the check for more than 0.07, while red's 0.039
    // would not.
    picture.setPixel(2, 1, engine::Color32{10, 20, 30, 255});
    engine::ImageCodec::writePngFile(picture, folder.save() + "/picture.png");
    // The length is given because a plain literal would end at the zero byte, leaving three bytes
    // of the eight.
    const std::string binary("bin\0ary\xff", 8);
    write("blob.bin", binary);
    write("text.txt", "plain text");
    manager->lua->setGlobal("binary", std::vector<uint8_t>(binary.begin(), binary.end()));
    struct Case {
        const char* file;
        int type;
        const char* check;  // Lua, on the content C
    };
    // Types 0 and 3 give nil when the file is absent or its bytes are not a package or picture.
    // Type 1 gives text, and the other numbers tried, 2, 7 and -1, give the raw bytes; for an
    // absent file types 1 and 2 give an empty string.
    const Case cases[] = {
        {"pack.u", 0, "C:LoadText('greeting') == 'hello'"},
        {"text.txt", 0, "C == nil"},
        {"missing.u", 0, "C == nil"},
        {"text.txt", 1, "C == 'plain text'"},
        {"blob.bin", 1, "C == binary"},
        {"missing.txt", 1, "C == ''"},
        {"picture.png", 3, "C.width == 3 and C.height == 2 and C:GetPixel(2, 1).g > 0.07"},
        {"text.txt", 3, "C == nil"},
        {"missing.png", 3, "C == nil"},
        {"blob.bin", 2, "C == binary"},
        {"blob.bin", 7, "C == binary"},
        {"blob.bin", -1, "C == binary"},
        {"missing.bin", 2, "C == ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as type " + std::to_string(c.type));
        // A new target table each time lets the check compare identity, and emptying calls lets it
        // demand exactly one delivery.
        run("calls = {}; target = {}; L = BaseWebLoader.New(); L:doLoad('" + url(c.file) +
            "', record, target, " + std::to_string(c.type) + ")");
        ASSERT_TRUE(tickUntilComplete("L"));
        // State 1 is expected for the missing files too: they complete like the others, and only
        // the content tells them apart.
        run(std::string(
                "local k = calls[1]; C = k[3]\n"
                "assert(#calls == 1 and k.target == target and k.n == 4, 'one call with four arguments')\n"
                "assert(k[1] == 1 and k[2] == '") +
            url(c.file) + "', 'state and URL')\n" + "assert(L.downLoadtate == 1 and L.isComplete)\n" +
            "assert(" + c.check + ", 'content: ' .. tostring(C))");
    }
}

// The same over HTTP from a real server, with its faults: an answer that fails still completes.
TEST_F(WebLoaderTest, OverHttpEveryAnswerCompletes) {
    engine::PackageWriter package;
    package.add("greeting", engine::EntryKind::Text, std::string_view("hello"));
    package.writeFile(folder.save() + "/pack.u");
    engine::Texture picture(4, 4);
    engine::ImageCodec::writePngFile(picture, folder.save() + "/picture.png");
    const std::string binary("\0bytes\0", 7);
    write("blob.bin", binary);
    write("text.txt", "served text");
    manager->lua->setGlobal("binary", std::vector<uint8_t>(binary.begin(), binary.end()));
    shelldev::HttpServerOptions options;
    options.root = folder.save();
    shelldev::HttpServer server(options);
    server.start();
    struct Case {
        const char* path;
        int type;
        const char* check;
    };
    // The queries ask the server for faults. A body under status 503 still arrives as text, while
    // a package under 500 and a picture under 404 give nil. For the dropped answer and the long
    // redirect chain only the type of the content is fixed, not its length.
    const Case cases[] = {
        {"/pack.u", 0, "C:LoadText('greeting') == 'hello'"},
        {"/pack.u?redirect=3", 0, "C:LoadText('greeting') == 'hello'"},
        {"/pack.u?status=500", 0, "C == nil"},
        {"/text.txt", 0, "C == nil"},
        {"/text.txt", 1, "C == 'served text'"},
        {"/text.txt?chunked=1&rate=100000", 1, "C == 'served text'"},
        {"/text.txt?status=503", 1, "C == 'served text'"},
        {"/text.txt?drop=4", 1, "type(C) == 'string'"},
        {"/text.txt?redirect=11", 1, "type(C) == 'string'"},
        {"/picture.png", 3, "C.width == 4 and C.height == 4"},
        {"/picture.png?status=404", 3, "C == nil"},
        {"/blob.bin", 3, "C == nil"},
        {"/blob.bin?chunked=1", 2, "C == binary"},
        {"/blob.bin", 5, "C == binary"},
        {"/missing.bin", 2, "type(C) == 'string'"},
    };
    for (const auto& c : cases) {
        std::string u = server.url(c.path);
        SCOPED_TRACE(u + " as type " + std::to_string(c.type));
        run("calls = {}; L = BaseWebLoader.New(); L:doLoad('" + u + "', record, 'T', " +
            std::to_string(c.type) + ")");
        ASSERT_TRUE(tickUntilComplete("L"));
        run("local k = calls[1]; C = k[3]\n"
            "assert(#calls == 1 and k.n == 4 and k.target == 'T' and k[1] == 1 and k[2] == '" +
            u +
            "')\n"
            "assert(" +
            std::string(c.check) + ", 'content: ' .. tostring(C))");
    }
    // Nothing listens on a port just given up: the load still completes, without content.
    uint16_t port = server.port();
    server.stop();
    for (int type : {0, 1, 2, 3}) {
        std::string u = "http://127.0.0.1:" + std::to_string(port) + "/text.txt";
        SCOPED_TRACE("refused, type " + std::to_string(type));
        run("calls = {}; L = BaseWebLoader.New(); L:doLoad('" + u + "', record, 'T', " +
            std::to_string(type) + ")");
        ASSERT_TRUE(tickUntilComplete("L"));
        // n == 4 holds even here, so the callback gets a content argument although it may be nil.
        run("local k = calls[1]; C = k[3]; assert(#calls == 1 and k.n == 4 and k[1] == 1)\n"
            "assert(C == nil or C == '', tostring(C))");
    }
}

TEST_F(WebLoaderTest, TickRules) {
    std::string u = write("a.txt", "A");
    run("L = BaseWebLoader.New(); assert(L.downLoadtate == -1 and L.isComplete == false)");
    run("L:tick(); assert(L.downLoadtate == -1 and #calls == 0, 'no request: nothing')");
    run("L:doLoad('" + u + "', record, 'T', 1); L:tick()");
    run("assert(L.downLoadtate == -1 and #calls == 0, 'not finished before a frame has run')");
    ASSERT_TRUE(tickUntilComplete("L"));
    frames(2);
    run("L:tick(); L:tick(); assert(#calls == 1 and calls[1].target == 'T', 'delivered once')");

    // A disposed loader's tick does nothing, even once its request would have finished.
    run("D = BaseWebLoader.New(); D:doLoad('" + u + "', record, 'D', 1); D:dispose()");
    frames(3);
    run("D:tick(); assert(D.downLoadtate == -1 and not D.isComplete and #calls == 1)");

    // Without a callback the result is still taken in; scripts may mark a loader themselves.
    run("N = BaseWebLoader.New(); N:doLoad('" + u + "', nil, nil, 1)");
    ASSERT_TRUE(tickUntilComplete("N"));
    run("assert(N.downLoadtate == 1)");
    run("M = BaseWebLoader.New(); M:doLoad('" + u + "', record, 'M', 1); M.isComplete = true");
    frames(3);
    // Setting isComplete by hand makes tick do nothing: the state stays at -1 and the callback is
    // not called.
    run("M:tick(); assert(M.downLoadtate == -1 and #calls == 1)");

    // A callback may dispose of its own loader.
    run("Z = BaseWebLoader.New(); Z:doLoad('" + u +
        "', function(t, s, url, c) Z:dispose(); got = {t, s, url, c} end, 'Z', 1)");
    ASSERT_TRUE(tickUntilComplete("Z"));
    // The four arguments stay usable after the dispose, and the state keeps its 1 through it.
    run("assert(got[1] == 'Z' and got[2] == 1 and got[3] == '" + u + "' and got[4] == 'A')");
    run("Z:tick(); assert(Z.downLoadtate == 1)");
}

TEST_F(WebLoaderTest, ACallbackErrorPassesOutOfTickAndIsNotDeliveredAgain) {
    std::string u = write("a.txt", "A");
    run("raised = 0\nL = BaseWebLoader.New()\n"
        "L:doLoad('" +
        u + "', function() raised = raised + 1; error('callback broke') end, nil, 1)");
    bool failed = false;
    // tickUntilComplete would not do here: run would report the callback's error as a failure, and
    // isComplete would not turn true. So pcall catches it, and ok and err are globals for the next
    // chunks to read.
    for (int i = 0; i < 5000 && !failed; ++i) {
        frames(1);
        run("ok, err = pcall(L.tick, L)");
        failed = number("ok and 0 or 1") == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(failed);
    run("assert(err:find('callback broke'), err)");
    // The state changes before the callback runs and isComplete only after it returns, so an error
    // between the two leaves 1 and false.
    run("assert(raised == 1 and L.downLoadtate == 1 and L.isComplete == false)");
    frames(2);
    run("assert(pcall(L.tick, L)); assert(raised == 1 and L.isComplete == false, 'not called again')");
}

TEST_F(WebLoaderTest, RequestSettingsFailureAndDispose) {
    std::string u = write("a.txt", "A");
    auto loader = std::make_shared<BaseWebLoader>();
    manager->lua->setGlobal("L", loader);
    run("target = {}; L:doLoad('" + u + "', record, target, 3)");
    ASSERT_NE(loader->webRequest(), nullptr);
    EXPECT_EQ(loader->webRequest()->timeout(), 60);
    EXPECT_EQ(loader->webRequest()->url(), u);
    EXPECT_EQ(loader->loaderType(), 3);

    // No frame has run, so the request has delivered nothing yet. loadFail calls back with target,
    // state 6 and URL but no content, hence n == 3, and marks the loader complete.
    loader->loadFail();
    run("local k = calls[1]\n"
        "assert(#calls == 1 and k.n == 3 and k.target == target and k[1] == 6 and k[2] == '" +
        u +
        "')\n"
        "assert(L.downLoadtate == 6 and L.isComplete)");

    loader->dispose();
    EXPECT_EQ(loader->webRequest(), nullptr);
    EXPECT_EQ(loader->remotePath(), "");
    EXPECT_EQ(loader->loaderType(), -1);
}

}  // namespace
