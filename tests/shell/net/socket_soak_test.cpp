#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/shell/net/SocketFixture.h"
#include "tools/shelldev/TcpServer.h"

namespace {

using namespace nettest;

// Random bodies of 1 to 32767 bytes, cut at random, through the real socket: each arrives
// whole, in order, byte-identical. SOCKET_SOAK_BODIES makes it longer (scripts/soak).
TEST_F(SocketTest, SoakRandomBodiesArriveWholeInOrder) {
    int count = 20000;
    if (const char* env = std::getenv("SOCKET_SOAK_BODIES")) count = std::atoi(env);
    shelldev::TcpServerOptions o;
    o.randomBodies = count;
    o.split = shelldev::Split::Random;
    o.seed = 7;
    shelldev::TcpServer server(o);
    server.start();
    auto& s = client();
    s.maxBachNum = 1000;
    int next = 0, wrong = 0;
    hub().setLuaToCSSocketReciveCallBack([&](std::span<const uint8_t> b) {
        auto expected = shelldev::TcpServer::randomBody(o.seed, next++);
        if (!std::equal(b.begin(), b.end(), expected.begin(), expected.end())) ++wrong;
    });
    connectTo(s, server.port());
    ASSERT_TRUE(pumpUntil(s, [&] { return next >= count; }, 30 + count / 2000.0)) << next << " of " << count;
    EXPECT_EQ(next, count);
    EXPECT_EQ(wrong, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s.handlerRecivePack();
    EXPECT_EQ(next, count) << "none doubled";
}

}  // namespace
