// The socket client as scripts see it: its members, defaults, errors and a round trip.
#include <chrono>
#include <thread>

#include "tests/shell/script/ScriptHost.h"
#include "tools/shelldev/TcpServer.h"

namespace {

class SocketLuaTest : public shelltest::ScriptHostTest {
protected:
    SocketLuaTest() { createManager(); }
    // Pumps from Lua, as a game does each frame, until `condition` (Lua) holds.
    bool pumpUntil(const std::string& condition) {
        for (int i = 0; i < 3000; ++i) {
            run("sock:handlerRecivePack()");
            if (number("(" + condition + ") and 1 or 0") == 1) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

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
        sock:connect("127.0.0.1", )lua" + std::to_string(server.port()) + R"lua()
    )lua");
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

}  // namespace
