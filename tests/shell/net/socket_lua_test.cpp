// The socket client as scripts see it: its members, defaults, errors and a round trip.
#include <chrono>
#include <thread>
#include <vector>

#include "shell/net/SocketNative.h"
#include "tests/shell/script/ScriptHost.h"
#include "tools/shelldev/TcpServer.h"

namespace {

// Drives the socket from Lua chunks. Each run call is a chunk of its own, so whatever a later
// chunk or pumpUntil needs, such as sock, statuses and bodies, is assigned as a global and not as
// a local.
class SocketLuaTest : public shelltest::ScriptHostTest {
protected:
    SocketLuaTest() { createManager(); }
    // Pumps from Lua, as a game does each frame, until `condition` (Lua) holds.
    bool pumpUntil(const std::string& condition) {
        // Gives up after 3000 rounds, which is at least three seconds of sleeping. The global sock
        // must exist before the first round.
        for (int i = 0; i < 3000; ++i) {
            run("sock:handlerRecivePack()");
            // The inner parentheses keep a condition that contains "or" in one piece before it is
            // turned into 1 or 0.
            if (number("(" + condition + ") and 1 or 0") == 1) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

// A body of 32768 bytes is one over the limit, and the C++ exception has to arrive as a Lua error
// that pcall can catch, even on a socket that never connected. Close on such a socket still
// reports status 4, and does so within the call, as no pump follows.
TEST_F(SocketLuaTest, MembersDefaultsAndErrors) {
    run(R"lua(
        local S = GameLib.socket
        for _, m in ipairs {"New", "connect", "startReceive", "stopReceive", "handlerRecivePack", "send", "close"} do
            assert(type(S.SocketNative[m]) == "function", m)
        end
        assert(S.SocketStatus.Success == 1 and S.SocketStatus.Failed == 2)
        assert(S.SocketStatus.Linking == 3 and S.SocketStatus.Closed == 4)
        local s = S.SocketNative.New()
        assert(s.ip == "" and s.port == 0 and s.isUseDns == false, "defaults")
        assert(s.maxBachNum == 30 and s.closeTimeOut == 60000 and s.isConnect == false, "defaults")
        s.maxBachNum = 5; s.closeTimeOut = 10; s.isUseDns = true
        assert(s.maxBachNum == 5 and s.closeTimeOut == 10 and s.isUseDns == true)
        assert(not pcall(function() s.isConnect = true end), "isConnect is read-only")
        local ok, err = pcall(s.send, s, string.rep("x", 32768))
        assert(not ok and err:find("32767"), tostring(err))
        s:send(nil) -- not connected: dropped
        local statuses = {}
        GameLib.hostLua.HostLuaDelegate.initstance:setLuaToCSSocketStatusCallBack(function(v) statuses[#statuses + 1] = v end)
        s:close()
        assert(#statuses == 1 and statuses[1] == 4)
    )lua");
}

// The scripts are raw C++ strings, so "\0" reaches Lua as an escape and makes a three-byte string
// there. The echo then shows that neither direction stops at the zero byte.
TEST_F(SocketLuaTest, ARoundTripKeepsZeroBytes) {
    shelldev::TcpServerOptions o;
    o.echo = true;
    shelldev::TcpServer server(o);
    server.start();
    run(R"lua(
        statuses, bodies = {}, {}
        local hub = GameLib.hostLua.HostLuaDelegate.initstance
        hub:setLuaToCSSocketStatusCallBack(function(v) statuses[#statuses + 1] = v end)
        hub:setLuaToCSSocketReciveCallBack(function(b) bodies[#bodies + 1] = b end)
        sock = GameLib.socket.SocketNative.New()
        sock:connect("127.0.0.1", )lua" +
        std::to_string(server.port()) + R"lua()
    )lua");
    // The sends must wait for this, since a body sent before the connection is up is dropped.
    ASSERT_TRUE(pumpUntil("#statuses == 1"));
    run(R"lua(
        assert(statuses[1] == 1 and sock.isConnect)
        sock:send("a\0b")
        sock:send("second")
    )lua");
    ASSERT_TRUE(pumpUntil("#bodies == 2"));
    run(R"lua(
        assert(bodies[1] == "a\0b" and bodies[2] == "second")
        sock:close()
        assert(statuses[2] == 4 and not sock.isConnect)
    )lua");
}

// A batch of six bodies, all queued before one pump hands them over, into a Lua callback
// that changes things half-way; the bodies each callback got, in order, and what was logged.
TEST_F(SocketLuaTest, ABatchIntoLuaKeepsWhatEachBodySees) {
    // The callback appends the body to kept before it runs onSecond, so "b2" always belongs to the
    // first callback. With a new callback set at that point, the result is "b1b2|b3b4b5b6": the
    // receiver is looked up again for each body, not once for the batch.
    struct Case {
        const char* name;
        const char* onSecond;  // run by the callback on body "b2", after keeping it
        const char* kept;      // the bodies of the first callback, then "|" and those of a second
        bool logsError;
    };
    const std::vector<Case> cases = {
        {"nothing", "", "b1b2b3b4b5b6|", false},
        {"an error is logged, the batch goes on", "error('bad body')", "b1b2b3b4b5b6|", true},
        {"a new callback gets the rest", "hub:setLuaToCSSocketReciveCallBack(second)", "b1b2|b3b4b5b6",
         false},
        {"a new hub gets the rest",
         "GameLib.hostLua.HostLuaDelegate.initstance = GameLib.hostLua.HostLuaDelegate.New() "
         "GameLib.hostLua.HostLuaDelegate.initstance:setLuaToCSSocketReciveCallBack(second)",
         "b1b2|b3b4b5b6", false},
        {"close drops the rest", "sock:close()", "b1b2|", false},
    };
    shelldev::TcpServerOptions o;
    for (const char* b : {"b1", "b2", "b3", "b4", "b5", "b6"}) o.bodies.emplace_back(b, b + 2);
    shelldev::TcpServer server(o);
    server.start();
    // One server serves all the cases; each case makes a new connection and gets the six bodies
    // again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // maxBachNum is 0 while connecting, so the pumps that wait for the status hand over no
        // body and all six can gather in the queue. The text of onSecond is pasted into the
        // callback as Lua code.
        run(std::string(R"lua(
            statuses, kept, keptSecond = {}, "", ""
            hub = GameLib.hostLua.HostLuaDelegate.initstance
            hub:setLuaToCSSocketStatusCallBack(function(v) statuses[#statuses + 1] = v end)
            function second(b) keptSecond = keptSecond .. b end
            hub:setLuaToCSSocketReciveCallBack(function(b)
                kept = kept .. b
                if b == "b2" then )lua") +
            c.onSecond + R"lua( end
            end)
            sock = GameLib.socket.SocketNative.New()
            sock.maxBachNum = 0
            sock:connect("127.0.0.1", )lua" +
            std::to_string(server.port()) + R"lua()
        )lua");
        ASSERT_TRUE(pumpUntil("#statuses == 1"));
        lua_State* L = manager->lua->lua();
        lua_getglobal(L, "sock");
        // A plain pointer into an object that Lua owns. It stays valid after the pop because the
        // global sock still refers to the object until the end of the case.
        auto* sock = engine::script::detail::toObject<GameLib::socket::SocketNative>(L, -1);
        lua_pop(L, 1);
        ASSERT_NE(sock, nullptr);
        // Waits without pumping, as the receive thread fills the queue by itself.
        for (int i = 0; i < 3000 && sock->queuedBodies() < 6; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(sock->queuedBodies(), 6u);
        // Only entries logged after this point belong to the pump under test.
        const size_t logged = console->entries().size();
        // A batch limit of 30 is above the six queued bodies, so this single pump covers them all.
        run("sock.maxBachNum = 30 sock:handlerRecivePack()");
        EXPECT_EQ(text("kept .. '|' .. keptSecond"), c.kept);
        EXPECT_EQ(sock->queuedBodies(), 0u);
        const auto entries = console->entries();
        bool error = false;
        for (size_t i = logged; i < entries.size(); ++i) {
            const std::string& m = entries[i].message;
            // Both parts must be in the same entry: the text put in front for a receive callback
            // and the script's own error message.
            error = error || (m.find("socket的recive回调Error") != std::string::npos &&
                              m.find("bad body") != std::string::npos);
        }
        EXPECT_EQ(error, c.logsError);
        // One case replaces the hub, so the one saved at the start is put back for the next case.
        // Clearing sock before the collection lets the socket object go.
        run("sock:close() sock = nil GameLib.hostLua.HostLuaDelegate.initstance = hub collectgarbage()");
    }
}

}  // namespace
