/*
 * Runs the socket client against real loopback servers and checks the order of statuses, bodies
 * and log lines. TcpServer plays whole scripted exchanges, while RawPeer is used where a test
 * needs exact bytes or control over when they are sent. Connecting and reading go on in threads,
 * but their results are reported by handlerRecivePack, so many tests first wait for a state
 * without pumping and then pump a known number of times. The status codes are 1 for Success, 2 for
 * Failed and 4 for Closed.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/shell/net/RawPeer.h"
#include "tests/shell/net/SocketFixture.h"
#include "tools/shelldev/TcpServer.h"

namespace {

using namespace nettest;
using shelldev::Split;
using shelldev::TcpServer;
using shelldev::TcpServerOptions;

// Copies by iterator, so zero bytes inside a body are kept.
std::vector<std::string> texts(const std::vector<Body>& bodies) {
    std::vector<std::string> out;
    for (const auto& b : bodies) out.emplace_back(b.begin(), b.end());
    return out;
}

TcpServerOptions scripted(std::vector<std::string> bodies, Split split = Split::Frames) {
    TcpServerOptions o;
    for (const auto& b : bodies) o.bodies.push_back(bytes(b));
    o.split = split;
    return o;
}

TEST_F(SocketTest, BodiesArriveWholeAndInOrderWhateverTheSegments) {
    const std::string big(300, 'q');
    struct Case {
        const char* name;
        Split split;
    } cases[] = {{"byte by byte", Split::Bytes},
                 {"several frames per segment", Split::Frames},
                 {"random", Split::Random}};
    for (const auto& c : cases) {
        received.clear();
        statuses.clear();
        // The length 3 is given because a string built from the literal alone would end at the
        // zero byte.
        TcpServer server(scripted({"hello", big, std::string("a\0b", 3), "end"}, c.split));
        server.start();
        auto& s = client();
        connectTo(s, server.port());
        ASSERT_TRUE(pumpUntil(s, [&] { return received.size() >= 4; })) << c.name;
        EXPECT_EQ(texts(received), (std::vector<std::string>{"hello", big, std::string("a\0b", 3), "end"}))
            << c.name;
        s.close();
    }
}

TEST_F(SocketTest, SuccessComesFromTheFirstPumpAfterTheConnectOnly) {
    TcpServer server({});
    server.start();
    auto& s = client();
    s.connect("127.0.0.1", server.port());
    // isConnect turns true without a pump; only the status waits for one.
    ASSERT_TRUE(waitFor([&] { return s.isConnect(); }));
    EXPECT_TRUE(statuses.empty()) << "nothing is reported at the moment of completion";
    s.handlerRecivePack();
    EXPECT_EQ(statuses, std::vector<int>{1});
    s.handlerRecivePack();
    s.handlerRecivePack();
    EXPECT_EQ(statuses, std::vector<int>{1});
}

TEST_F(SocketTest, ABatchHandsOverAtMostMaxBachNum) {
    RawPeer peer;
    auto& s = client();
    EXPECT_EQ(s.maxBachNum, 30);
    s.connect("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(pumpUntil(s, [&] { return !statuses.empty(); }));
    Body frames;  // all 45 in one segment, sent once the client reads
    for (int i = 0; i < 45; ++i) {
        std::string b = "b" + std::to_string(i);
        // The names have two or three characters, so the low byte holds the length and the high
        // byte is 0.
        frames.push_back(static_cast<uint8_t>(b.size()));
        frames.push_back(0);
        frames.insert(frames.end(), b.begin(), b.end());
    }
    peer.write(frames);
    // All 45 must be queued before the first pump, or its batch could fall short of 30 for lack of
    // bodies. The two pumps then take 30 and 15.
    ASSERT_TRUE(waitFor([&] { return s.queuedBodies() == 45; }));
    s.handlerRecivePack();
    EXPECT_EQ(received.size(), 30u);
    EXPECT_EQ(s.queuedBodies(), 15u);
    s.handlerRecivePack();
    ASSERT_EQ(received.size(), 45u);
    for (int i = 0; i < 45; ++i) EXPECT_EQ(texts(received)[i], "b" + std::to_string(i));
}

TEST_F(SocketTest, ConnectWhileConnectedDoesNothing) {
    TcpServer first({}), second({});
    first.start();
    second.start();
    auto& s = client();
    connectTo(s, first.port());
    s.connect("127.0.0.1", second.port());
    for (int i = 0; i < 20; ++i) s.handlerRecivePack();
    EXPECT_EQ(statuses, std::vector<int>{1});
    // The ignored connect must not overwrite the stored port either.
    EXPECT_EQ(s.port, first.port());
    EXPECT_TRUE(s.isConnect());
}

TEST_F(SocketTest, CloseReportsClosedWithOrWithoutAConnection) {
    auto& idle = client();
    idle.close();
    EXPECT_EQ(statuses, std::vector<int>{4});
    EXPECT_FALSE(idle.isConnect());

    RawPeer peer;
    auto& s = client();
    s.connect("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    // The list is shared by both sockets: the 4 from idle is already there, so the second entry is
    // the Success of s.
    ASSERT_TRUE(pumpUntil(s, [&] { return statuses.size() == 2; }));
    peer.write({3, 0, 'a', 'b', 'c'});
    ASSERT_TRUE(waitFor([&] { return s.queuedBodies() == 1; }));
    s.close();
    EXPECT_EQ(statuses, (std::vector<int>{4, 1, 4}));
    EXPECT_EQ(s.queuedBodies(), 0u) << "bodies not handed over are dropped";
    EXPECT_FALSE(s.isConnect());
    EXPECT_TRUE(peer.sawClose());
    // A pump after close must not bring back the dropped body.
    s.handlerRecivePack();
    EXPECT_TRUE(received.empty());
}

TEST_F(SocketTest, SendFramesEveryBodyAndKeepsTheirOrder) {
    RawPeer peer;
    auto& s = client();
    s.connect("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(pumpUntil(s, [&] { return !statuses.empty(); }));
    Body big(300, 0x5A);
    s.send(big);
    s.send(bytes("x"));
    // The second frame starts at index 302, after 2 length bytes and 300 body bytes, and takes 3
    // more: 305 in all.
    Body expected(2 + 300 + 3, 0x5A);  // 300 is 0x012C: the length goes out as 2C 01
    expected[0] = 0x2C;
    expected[1] = 0x01;
    expected[302] = 1;
    expected[303] = 0;
    expected[304] = 'x';
    EXPECT_EQ(peer.read(expected.size()), expected);
}

TEST_F(SocketTest, SendRefusesABodyTheLengthCannotCarryAndReportsAnEmptyOne) {
    TcpServerOptions o;
    o.echo = true;
    TcpServer server(o);
    server.start();
    auto& s = client();
    // The size check comes before the connection check; otherwise this body would be dropped
    // without an exception.
    EXPECT_THROW(s.send(Body(32768, 1)), std::length_error) << "unconnected too";
    connectTo(s, server.port());
    EXPECT_THROW(s.send(Body(40000, 1)), std::length_error);
    s.send({});
    EXPECT_EQ(countLines("发送数据包为空"), 1);
    Body largest(32767, 7);
    s.send(largest);
    ASSERT_TRUE(pumpUntil(s, [&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<Body>{largest});
    // The server counts one frame, the largest body: the empty one was logged and not sent as a
    // frame of length 0.
    EXPECT_EQ(server.framesReceived(), 1) << "the refused body sent nothing";
}

TEST_F(SocketTest, SendWhileNotConnectedDropsSilently) {
    auto& s = client();
    s.send(bytes("lost"));
    EXPECT_EQ(allLines(), "");
}

TEST_F(SocketTest, ARefusedConnectLogsTheAddressAndReportsFailedOnce) {
    RawPeer peer;
    uint16_t port = peer.port();
    // The port was bound a moment ago and now has no listener, so the connect is refused at once
    // instead of timing out.
    peer.refuse();
    auto& s = client();
    s.connect("127.0.0.1", port);
    // The log line comes from the io thread, so waiting for it shows that the attempt is over
    // before any pump has run.
    ASSERT_TRUE(waitFor([&] { return countLines("127.0.0.1:" + std::to_string(port)) == 1; })) << allLines();
    EXPECT_TRUE(statuses.empty()) << "reported by the pump, not by the io thread";
    s.handlerRecivePack();
    s.handlerRecivePack();
    EXPECT_EQ(statuses, std::vector<int>{2});
    EXPECT_FALSE(s.isConnect());
}

TEST_F(SocketTest, ANameThatDoesNotResolveIsLoggedWithoutAStatus) {
    auto& s = client();
    s.isUseDns = true;
    // The .invalid top-level domain is reserved and never resolves, so the test does not depend on
    // the network it runs in.
    s.connect("no-such-host.invalid", 1);
    for (int i = 0; i < 10; ++i) s.handlerRecivePack();
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(lines.size(), 1u) << allLines();
    // 70000 does not fit a port. It has to be logged as given and not cut to 16 bits, which would
    // make it 4464.
    s.connect("127.0.0.1", 70000);
    EXPECT_EQ(countLines("70000"), 1);
}

// CPU time of all the threads in the process, so a thread that spins shows up while the test
// itself sleeps.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

TEST_F(SocketTest, AServerCloseHandsOverWhatCameThenReportsClosedOnceAndIdles) {
    TcpServerOptions o = scripted({"one", "two", "three"});
    o.closeAfter = 3;
    TcpServer server(o);
    server.start();
    auto& s = client();
    // With two bodies a batch, the third needs another pump. Closed must wait for it even if the
    // connection has already ended.
    s.maxBachNum = 2;
    connectTo(s, server.port());
    ASSERT_TRUE(pumpUntil(s, [&] { return statuses.size() == 2; }));
    EXPECT_EQ(texts(received), (std::vector<std::string>{"one", "two", "three"})) << "before Closed";
    EXPECT_EQ(statuses, (std::vector<int>{1, 4}));
    EXPECT_FALSE(s.isConnect());

    // The receive thread now waits without reading: the whole process stays near idle.
    double before = processCpuSeconds();
    // The loop lasts at least a second, in which a spinning thread would use close to a second of
    // CPU time, far over the limit of 0.15.
    for (int i = 0; i < 100; ++i) {
        s.handlerRecivePack();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    double used = processCpuSeconds() - before;
    EXPECT_LT(used, 0.15) << "a thread spins after the server closed";
    EXPECT_EQ(statuses, (std::vector<int>{1, 4})) << "Closed once";
}

TEST_F(SocketTest, ANegativeLengthIsLoggedAndClosesTheConnection) {
    TcpServerOptions o = scripted({"ok"});
    o.negativeLength = true;
    TcpServer server(o);
    server.start();
    auto& s = client();
    connectTo(s, server.port());
    ASSERT_TRUE(pumpUntil(s, [&] { return statuses.size() == 2; }));
    // The body in front of the bad length is still handed over, and Closed comes after it.
    EXPECT_EQ(texts(received), std::vector<std::string>{"ok"});
    EXPECT_EQ(statuses, (std::vector<int>{1, 4}));
    EXPECT_EQ(countLines("negative body length -32768"), 1) << allLines();
    EXPECT_FALSE(s.isConnect());
}

TEST_F(SocketTest, ANewConnectWithoutCloseStartsAtAFrameBoundary) {
    RawPeer first;
    auto& s = client();
    s.connect("127.0.0.1", first.port());
    ASSERT_TRUE(first.accept());
    ASSERT_TRUE(pumpUntil(s, [&] { return statuses.size() == 1; }));
    // The frame announces ten bytes and brings four. If they were kept, the first six bytes of the
    // next connection, 5, 0 and "fres", would complete that old body and "fresh" would never
    // arrive.
    first.write({10, 0, 'h', 'a', 'l', 'f'});  // a frame cut short by the server's close
    first.closeClient();
    ASSERT_TRUE(pumpUntil(s, [&] { return statuses.size() == 2; }));
    EXPECT_EQ(statuses.back(), 4);

    RawPeer second;
    s.connect("127.0.0.1", second.port());
    ASSERT_TRUE(second.accept());
    ASSERT_TRUE(pumpUntil(s, [&] { return statuses.size() == 3; }));
    EXPECT_EQ(statuses.back(), 1);
    second.write({5, 0, 'f', 'r', 'e', 's', 'h'});
    ASSERT_TRUE(pumpUntil(s, [&] { return !received.empty(); }));
    EXPECT_EQ(texts(received), std::vector<std::string>{"fresh"});
}

TEST_F(SocketTest, StopReceiveLeavesTheConnectionOpenAndReadsNoMore) {
    RawPeer peer;
    auto& s = client();
    s.connect("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(pumpUntil(s, [&] { return statuses.size() == 1; }));
    s.stopReceive();
    // This pause lets the reader stop before anything is sent; the one after the write gives a
    // reader that still ran time to queue the body.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    peer.write({1, 0, 'z'});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(s.queuedBodies(), 0u);
    EXPECT_TRUE(s.isConnect());
}

TEST_F(SocketTest, IPv6OnlyWithDns) {
    RawPeer peer(true);
    auto& plain = client();
    // Without isUseDns the address is taken as IPv4, so "::1" fails with one log line and no
    // status. The second socket reaches the same listener through name lookup.
    plain.connect("::1", peer.port());
    for (int i = 0; i < 20; ++i) plain.handlerRecivePack();
    EXPECT_TRUE(statuses.empty()) << "an IPv4 socket cannot reach ::1";
    EXPECT_EQ(lines.size(), 1u) << allLines();

    auto& dns = client();
    dns.isUseDns = true;
    dns.connect("::1", peer.port());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(pumpUntil(dns, [&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses, std::vector<int>{1});
}

TEST_F(SocketTest, ABodyCallbackThatClosesDropsTheRestOfTheBatch) {
    RawPeer peer;
    auto& s = client();
    s.connect("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(pumpUntil(s, [&] { return !statuses.empty(); }));
    peer.write({1, 0, 'a', 1, 0, 'b', 1, 0, 'c'});
    ASSERT_TRUE(waitFor([&] { return s.queuedBodies() == 3; }));
    // The fixture records the body before it calls this, so "a" is kept. The close then happens in
    // the middle of the batch, and "b" and "c" must not follow.
    onBody = [&] { s.close(); };
    s.handlerRecivePack();
    EXPECT_EQ(texts(received), std::vector<std::string>{"a"});
    EXPECT_EQ(statuses, (std::vector<int>{1, 4}));
}

TEST_F(SocketTest, EngineShutdownJoinsTheSocketThreads) {
    TcpServer server({});
    server.start();
    auto& s = client();
    connectTo(s, server.port());
    RawPeer silent;  // accepts nothing: the connect stays pending or completes unseen
    auto& pending = client();
    pending.connect("127.0.0.1", silent.port());
    // The fixture's destructor calls shutdown again, so a second call has to be harmless.
    engine.shutdown();
    EXPECT_EQ(engine.threads().size(), 0u);
    EXPECT_FALSE(s.isConnect());
    s.send(bytes("after"));  // the io thread is gone: dropped, no crash, nothing kept
    s.close();
}

}  // namespace
