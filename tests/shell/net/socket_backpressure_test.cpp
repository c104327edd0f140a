/*
 * Checks that a client whose queue is full stops reading, so that the server is held back and no
 * body is lost. A FloodPeer sends numbered bodies whose content can be computed again, while the
 * tests choose how many bodies a pump may take and how many bytes may queue. Each test first
 * waits, without pumping, until the server is stuck, and then frees the reader by pumping, by
 * raising the bound or by closing.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/shell/net/FloodPeer.h"
#include "tests/shell/net/SocketFixture.h"

namespace {

using namespace nettest;
using GameLib::socket::SocketNative;

// Every body arrived, in order and intact.
int wrongBodies(const std::vector<Body>& received) {
    // Body i is compared with the i-th one sent, so one lost body also upsets those after it.
    // Bodies missing at the end go unnoticed here, which is why callers check the count as well.
    int wrong = 0;
    for (size_t i = 0; i < received.size(); ++i) wrong += received[i] != floodBody(static_cast<int>(i));
    return wrong;
}

TEST_F(SocketTest, AFullQueueStopsReadingSoTheServerWaitsAndNothingIsLost) {
    struct Case {
        const char* what;
        size_t setting;
        size_t bound;
    } cases[] = {
        {"256 KiB", size_t{256} << 10, size_t{256} << 10},
        {"below one body: one largest body still fits", 1, SocketNative::maxBodySize},
    };
    EXPECT_EQ(SocketNative().maxQueueBytes(), SocketNative::defaultMaxQueueBytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // statuses is not cleared: connectTo looks only at entries added after its own call.
        received.clear();
        const int count = 600;  // about 9.6 MiB, many times either bound
        size_t total = 0;
        for (int i = 0; i < count; ++i) total += 2 + floodBody(i).size();
        FloodPeer server(count);
        auto& s = client();
        s.setMaxQueueBytes(c.setting);
        s.maxBachNum = 4;
        connectTo(s, server.port());

        // Not pumped: the queue fills up to its bound, the socket buffers behind it fill, and
        // the server's sends wait with most of the flood still unsent.
        const size_t slack = std::min(c.bound / 4, size_t{64000}) + SocketNative::maxBodySize;
        // For the 256 KiB case this is 262144 - 64000 - maxBodySize, since a reader may stop short
        // of the bound when the next body would not fit. For the setting of 1 the slack exceeds
        // the bound, so one queued byte is enough.
        const size_t nearlyFull = c.bound > slack ? c.bound - slack : 1;
        ASSERT_TRUE(waitFor([&] { return server.waiting() && s.queuedBytes() >= nearlyFull; }, 20))
            << s.queuedBytes() << " bytes queued, server waiting " << server.waiting();
        EXPECT_LE(s.queuedBytes(), c.bound);
        EXPECT_LT(server.sentBytes(), total / 2);
        EXPECT_FALSE(server.done());

        // A slow game: a few bodies a frame. Reading resumes as the pump makes room.
        size_t most = 0;
        ASSERT_TRUE(pumpUntil(
            s,
            [&] {
                most = std::max(most, s.queuedBytes());
                return received.size() >= static_cast<size_t>(count);
            },
            60))
            << received.size() << " of " << count;
        EXPECT_EQ(received.size(), static_cast<size_t>(count));
        EXPECT_EQ(wrongBodies(received), 0);
        EXPECT_LE(most, c.bound);
        EXPECT_LE(s.peakQueuedBytes(), c.bound) << "never more, not only when looked at";
        EXPECT_TRUE(server.done());
        EXPECT_GT(server.refusedSends(), 0);
        s.close();
    }
}

TEST_F(SocketTest, RaisingTheBoundWhileFullResumesReading) {
    const int count = 200;
    FloodPeer server(count);
    auto& s = client();
    s.setMaxQueueBytes(size_t{64} << 10);
    s.maxBachNum = 0;  // the game takes nothing
    connectTo(s, server.port());
    ASSERT_TRUE(waitFor([&] { return server.waiting() && s.queuedBytes() > 0; }));
    EXPECT_LE(s.queuedBytes(), 64u * 1024);
    // Nothing is ever taken from the queue here, so the setter itself has to wake the waiting
    // reader.
    s.setMaxQueueBytes(SocketNative::defaultMaxQueueBytes);
    ASSERT_TRUE(waitFor([&] { return s.queuedBodies() == static_cast<size_t>(count); }, 20))
        << s.queuedBodies();
    s.maxBachNum = count;
    s.handlerRecivePack();
    EXPECT_EQ(received.size(), static_cast<size_t>(count));
    EXPECT_EQ(wrongBodies(received), 0);
    EXPECT_EQ(s.queuedBytes(), 0u);
}

TEST_F(SocketTest, CloseWhileFullDropsTheQueueAndEndsTheWaitingReader) {
    FloodPeer server(600);
    auto& s = client();
    s.setMaxQueueBytes(size_t{128} << 10);
    s.maxBachNum = 0;
    connectTo(s, server.port());
    ASSERT_TRUE(waitFor([&] { return server.waiting() && s.queuedBytes() > 0; }));
    // The reader is waiting for room that no pump will make, so close has to end that wait itself.
    s.close();
    EXPECT_EQ(s.queuedBytes(), 0u);
    EXPECT_EQ(s.queuedBodies(), 0u);
    EXPECT_EQ(statuses.back(), 4);
}

}  // namespace
