// shelldev http in-process: every fault as the wire shows it, through a bare socket client.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/assets/TempDir.h"
#include "tests/tools/shelldev/RawHttpGet.h"
#include "tools/shelldev/HttpServer.h"

using httptest::RawHttpGet;
using httptest::RawReply;
using shelldev::HttpServer;
using shelldev::HttpServerOptions;

namespace {

// The lengths 1000 and 1006 written out in the tests, and the cut points 1002 and 1003 inside the
// trailer, depend on this value.
constexpr size_t kPayload = 1000;

std::string payload() {
    std::string bytes;
    // Gives 3, 10, 17 and so on. As 7 is odd, the pattern passes through all 256 byte values
    // before it repeats, zero and line breaks included, so text handling or a small shift on the
    // way would show.
    for (size_t i = 0; i < kPayload; ++i) bytes += static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

std::string le32(uint32_t n) {
    std::string out;
    // Lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
    return out;
}

std::string generated(size_t size) {
    std::string bytes;
    // Takes the bytes from the server's own function, so the comparison shows that the wire
    // carries that sequence, not what the sequence is.
    for (size_t i = 0; i < size; ++i) bytes += HttpServer::generatedByte(i);
    return bytes;
}

// Gives each test its own folder with two files. The folder is a member and the servers are locals
// of the test bodies, so it outlives them.
class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.write("a.bin", payload());
        folder_.write("sub/b.txt", std::string("hello"));
    }
    // The server is already started on return, so port() can be used at once. The faults passed
    // here are the defaults for each request, and the caller owns the server.
    std::unique_ptr<HttpServer> serve(shelldev::HttpFaults faults = {}) {
        HttpServerOptions options;
        options.root = folder_.path().string();
        options.faults = faults;
        auto server = std::make_unique<HttpServer>(options);
        server->start();
        return server;
    }
    testutil::TempDir folder_;
};

struct WireCase {
    const char* target;
    int status;
    std::string body;
    bool hasLength;  // a declared length, else chunked
    bool complete;
};

TEST_F(HttpServerTest, EveryQueryFaultAsTheWireShowsIt) {
    const std::string p = payload();
    // A cut counts payload and trailer together. drop=1003 with a trailer leaves the 1000 payload
    // bytes, LN and the first length byte; drop=5000 lies beyond the end, so the reply is whole. A
    // dropped reply keeps its framing but does not fulfil it: the declared length is not reached,
    // or the last chunk is missing.
    const std::vector<WireCase> cases = {
        {"/a.bin", 200, p, true, true},
        {"/sub/b.txt", 200, "hello", true, true},
        {"/a.bin?trailer=1", 200, p + "LN" + le32(kPayload), true, true},
        {"/a.bin?trailer=wrong", 200, p + "LN" + le32(kPayload + 1), true, true},
        {"/a.bin?trailer=0", 200, p, true, true},
        {"/a.bin?chunked=1", 200, p, false, true},
        {"/a.bin?chunked=1&trailer=1", 200, p + "LN" + le32(kPayload), false, true},
        {"/a.bin?status=500", 500, p, true, true},
        {"/a.bin?status=404&chunked=1", 404, p, false, true},
        {"/a.bin?drop=100", 200, p.substr(0, 100), true, false},
        {"/a.bin?drop=0", 200, "", true, false},
        {"/a.bin?drop=1003&trailer=1", 200, (p + "LN" + le32(kPayload)).substr(0, 1003), true, false},
        {"/a.bin?drop=100&chunked=1", 200, p.substr(0, 100), false, false},
        {"/a.bin?drop=5000", 200, p, true, true},
        {"/a.bin?rate=20000", 200, p, true, true},
        {"/a.bin?rate=20000&chunked=1&trailer=1", 200, p + "LN" + le32(kPayload), false, true},
        {"/any/path?size=70000", 200, generated(70000), true, true},
        {"/x?size=0&trailer=1", 200, "LN" + le32(0), true, true},
        {"/x?size=0", 200, "", true, true},
        {"/x?size=0&chunked=1", 200, "", false, true},
    };
    auto server = serve();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The client asks for Connection: close, so each case needs a connection of its own and
        // read ends when the server closes it.
        RawHttpGet get(server->port(), c.target);
        RawReply reply = get.read();
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(reply.hasLength(), c.hasLength);
        // A reply uses one framing or the other, not both.
        EXPECT_EQ(reply.chunked(), !c.hasLength);
        EXPECT_EQ(reply.complete, c.complete);
        EXPECT_FALSE(reply.stalled);
    }
    // Cut replies and error statuses count as served too.
    EXPECT_EQ(server->requestsServed(), static_cast<int>(cases.size()));
}

TEST_F(HttpServerTest, DeclaredLengthCountsTrailerAndPayloadEvenWhenDropped) {
    // The length is that of the undamaged reply: 1000, or 1006 with the six trailer bytes. A drop
    // does not lower it, which is how a client can notice the loss.
    struct Case {
        const char* target;
        const char* length;
    } cases[] = {{"/a.bin", "1000"},         {"/a.bin?trailer=1", "1006"},
                 {"/a.bin?drop=10", "1000"}, {"/a.bin?trailer=wrong&drop=10", "1006"},
                 {"/q?size=123", "123"},     {"/q?size=0", "0"}};
    auto server = serve();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        RawHttpGet get(server->port(), c.target);
        // A missing header reads as an empty string here and so fails the comparison.
        EXPECT_EQ(get.read().headers["content-length"], c.length);
    }
}

TEST_F(HttpServerTest, RefusedRequestsSayWhy) {
    // The bare client sends the dots as written, where other HTTP clients may resolve them first.
    // Paths that leave the root and folders get the same 404 as a missing file, while a bad
    // parameter gives 400 although the file exists.
    struct Case {
        const char* target;
        int status;
        const char* says;
    } cases[] = {
        {"/missing.bin", 404, "not found"},
        {"/../etc/passwd", 404, "not found"},
        {"/sub/../../a.bin", 404, "not found"},
        {"/sub", 404, "not found"},
        {"/a.bin?bogus=1", 400, "unknown parameter 'bogus'"},
        {"/a.bin?drop=-1", 400, "drop expects a number"},
        {"/a.bin?status=42", 400, "status expects 100 to 599"},
        {"/a.bin?chunked=yes", 400, "chunked expects 0 or 1"},
        {"/a.bin?trailer=2", 400, "trailer expects 0 or 1"},
        {"/a.bin?rate=fast", 400, "rate expects a number"},
    };
    auto server = serve();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        RawHttpGet get(server->port(), c.target);
        RawReply reply = get.read();
        EXPECT_EQ(reply.status, c.status);
        EXPECT_NE(reply.body.find(c.says), std::string::npos) << reply.body;
    }
}

TEST_F(HttpServerTest, RedirectsToTheSamePathCountingDown) {
    auto server = serve();
    std::string target = "/sub/b.txt?trailer=1&redirect=3";
    std::vector<std::string> locations;
    // Three redirects and the final reply take four requests. The limit of five ends the loop even
    // if the count did not go down.
    for (int hop = 0; hop < 5; ++hop) {
        RawHttpGet get(server->port(), target);
        RawReply reply = get.read();
        if (reply.status != 302) {
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(reply.body, "hello" + std::string("LN") + le32(5));
            break;
        }
        locations.push_back(reply.headers["location"]);
        // The location is a path with its query and no host, so it can be sent as the next target
        // unchanged. It keeps trailer=1, which the last reply then shows.
        target = locations.back();
    }
    EXPECT_EQ(locations,
              (std::vector<std::string>{"/sub/b.txt?trailer=1&redirect=2", "/sub/b.txt?trailer=1&redirect=1",
                                        "/sub/b.txt?trailer=1&redirect=0"}));
}

TEST_F(HttpServerTest, CommandLineFaultsApplyToEveryRequestAndQueriesOverrideThem) {
    // Overriding works one parameter at a time: ?trailer=0&status=200 leaves the chunks on, and
    // ?chunked=0&trailer=wrong keeps the status 503.
    shelldev::HttpFaults faults;
    faults.trailer = shelldev::Trailer::Right;
    faults.status = 503;
    faults.chunked = true;
    auto server = serve(faults);
    const std::string p = payload();
    struct Case {
        const char* target;
        int status;
        std::string body;
        bool chunked;
    } cases[] = {
        {"/a.bin", 503, p + "LN" + le32(kPayload), true},
        {"/a.bin?trailer=0&status=200", 200, p, true},
        {"/a.bin?chunked=0&trailer=wrong", 503, p + "LN" + le32(kPayload + 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        RawHttpGet get(server->port(), c.target);
        RawReply reply = get.read();
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(reply.chunked(), c.chunked);
    }
}

TEST_F(HttpServerTest, StalledBodyHoldsTheConnectionUntilTheClientLeaves) {
    auto server = serve();
    // The stall falls at three places: inside the payload, before its first byte with chunks, and
    // inside the trailer, where 1002 is the payload plus LN.
    for (const char* target :
         {"/a.bin?stall=10", "/a.bin?stall=0&chunked=1", "/a.bin?stall=1002&trailer=1"}) {
        SCOPED_TRACE(target);
        RawHttpGet get(server->port(), target);
        RawReply reply = get.read(300);
        EXPECT_TRUE(reply.stalled);
        EXPECT_FALSE(reply.complete);
        EXPECT_EQ(reply.status, 200);
        // Has to be checked before the client closes, while the server still holds the connection.
        EXPECT_EQ(server->openConnections(), 1);
        get.close();
        // The server notices the closed socket on its own thread, a little later, so the count is
        // waited for and not read at once.
        EXPECT_TRUE(server->waitForOpenConnections(0, std::chrono::seconds(10)));
    }
    RawHttpGet partial(server->port(), "/a.bin?stall=10");
    // The bytes before the stall must reach the client and not be held back with the rest.
    EXPECT_EQ(partial.read(300).body, payload().substr(0, 10));
}

TEST_F(HttpServerTest, StalledAndSlowClientsDoNotHoldUpOthers) {
    auto server = serve();
    // RawHttpGet can be neither copied nor moved, so the vector holds pointers. Half of the forty
    // clients stall after five bytes and half read at rate=1.
    std::vector<std::unique_ptr<RawHttpGet>> stalled;
    for (int i = 0; i < 40; ++i) {
        stalled.push_back(
            std::make_unique<RawHttpGet>(server->port(), i % 2 ? "/a.bin?stall=5" : "/a.bin?rate=1"));
    }
    // Every stalled connection has its own thread; a fresh request is still answered whole.
    EXPECT_TRUE(server->waitForOpenConnections(40, std::chrono::seconds(10)));
    RawHttpGet fresh(server->port(), "/a.bin");
    RawReply reply = fresh.read();
    EXPECT_TRUE(reply.complete);
    EXPECT_EQ(reply.body, payload());
    // Destroying the clients closes their sockets, which is what lets the server drop all forty
    // connections.
    stalled.clear();
    EXPECT_TRUE(server->waitForOpenConnections(0, std::chrono::seconds(10)));
}

TEST_F(HttpServerTest, StopEndsStalledConnections) {
    auto server = serve();
    RawHttpGet stalled(server->port(), "/a.bin?stall=10");
    RawHttpGet slow(server->port(), "/a.bin?rate=1");
    // Waiting for the stall first makes sure that the connection is being held when stop is
    // called.
    ASSERT_TRUE(stalled.read(200).stalled);
    server->stop();
    // Read without waiting: the connections must be gone by the time stop returns.
    EXPECT_EQ(server->openConnections(), 0);
    // The server closed both: the client sees the end, not a stall.
    EXPECT_FALSE(stalled.read(5000).stalled);
    // Bytes that had already arrived are read first; what counts is that the end follows within
    // the limit.
    EXPECT_FALSE(slow.read(5000).stalled);
}

TEST_F(HttpServerTest, TrailerLayout) {
    // Four different bytes show a wrong byte order, which a small number could hide less clearly.
    // The wrong trailer is one too high: 7 gives 8.
    EXPECT_EQ(HttpServer::trailer(0x01020304, false), "LN" + le32(0x01020304));
    EXPECT_EQ(HttpServer::trailer(7, true), "LN" + le32(8));
}

}  // namespace
