#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/shell/net/FloodPeer.h"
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
    // Against a hang only: under ThreadSanitizer on a busy machine the run takes half a minute or more.
    const bool all = pumpUntil(
        s, [&] { return next >= count; }, 90 + count / 2000.0);
    // The server, still sending to a client that no longer reads, could not stop: close first.
    if (!all) s.close();
    ASSERT_TRUE(all) << next << " of " << count;
    EXPECT_EQ(next, count);
    EXPECT_EQ(wrong, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s.handlerRecivePack();
    EXPECT_EQ(next, count) << "none doubled";
}

// A server that floods a game that polls slowly, for a while: the bytes queued stay under the
// bound from the first quarter of the run to the last, however much has gone through.
// SOCKET_FLOOD_BODIES makes it longer.
TEST_F(SocketTest, SoakFloodKeepsTheQueueFlat) {
    int count = 8000;  // about 128 MiB
    if (const char* env = std::getenv("SOCKET_FLOOD_BODIES")) count = std::atoi(env);
    const size_t bound = size_t{1} << 20;
    FloodPeer server(count);
    auto& s = client();
    s.setMaxQueueBytes(bound);
    s.maxBachNum = 4;
    int next = 0, wrong = 0;
    size_t through = 0;
    hub().setLuaToCSSocketReciveCallBack([&](std::span<const uint8_t> b) {
        auto expected = floodBody(next++);
        through += b.size();
        if (!std::equal(b.begin(), b.end(), expected.begin(), expected.end())) ++wrong;
    });
    connectTo(s, server.port());
    size_t mostPerQuarter[4] = {};
    ASSERT_TRUE(pumpUntil(
        s,
        [&] {
            auto& most = mostPerQuarter[std::min(3, next * 4 / count)];
            most = std::max(most, s.queuedBytes());
            return next >= count;
        },
        60 + count / 100.0))
        << next << " of " << count;
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(through, 32 * bound);
    for (size_t most : mostPerQuarter) EXPECT_LE(most, bound);
    EXPECT_GT(mostPerQuarter[3], 0u) << "the queue was in use to the end";
    EXPECT_LE(s.peakQueuedBytes(), bound);
    EXPECT_GT(server.refusedSends(), 0);
}

}  // namespace
