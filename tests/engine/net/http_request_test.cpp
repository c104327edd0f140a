// Web requests over HTTP against a real shelldev http server on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/net/NetworkThread.h"
#include "tests/engine/net/HttpFixture.h"
#include "tests/support/Loopback.h"

namespace engine {
// gtest finds this by argument-dependent lookup, so it has to be in the namespace of WebResult.
// Failed comparisons then print the result's name.
inline void PrintTo(WebResult result, std::ostream* out) {
    *out << webResultName(result);
}
}  // namespace engine

namespace engine::test {
namespace {

// The body expected for a `size` query. It takes each byte from the server's own generatedByte, so
// test and server agree on the contents.
std::vector<uint8_t> generated(size_t size) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(shelldev::HttpServer::generatedByte(i));
    return out;
}

class HttpRequestTest : public HttpFixture {
protected:
    // The server is already running by now, started in HttpFixture's constructor; the file is
    // added to the folder it serves.
    void SetUp() override { dir.write("a.txt", text); }
    const std::string text = "the text served over HTTP";
};

TEST_F(HttpRequestTest, OutcomesTellConnectionErrorsFromHttpStatuses) {
    // The temporary server holds a port from construction on, without start(), and is destroyed at
    // the end of the return statement, after port() has been read.
    uint16_t closedPort = [] {
        shelldev::HttpServerOptions options;
        options.root = "/";
        return shelldev::HttpServer(options).port();  // gone again: connects are refused
    }();
    // `code` is 0 where no HTTP answer arrived. With `keepsBody` the body must equal `text`;
    // without it, only connection errors are required to leave the data empty, so the 404 for a
    // missing file may carry a body of its own. The redirect cases pin the limit: 10 are followed,
    // while 11 fail and leave the code at 302.
    struct Case {
        std::string target;
        WebResult result;
        long code;
        std::string says;  // in the error, or the body for a success
        bool keepsBody;
    } cases[] = {
        {"/a.txt", WebResult::Success, 200, "", true},
        {"/a.txt?chunked=1", WebResult::Success, 200, "", true},
        {"/a.txt?rate=5000", WebResult::Success, 200, "", true},
        {"/a.txt?status=201", WebResult::Success, 201, "", true},
        {"/a.txt?status=404", WebResult::ProtocolError, 404, "HTTP/1.1 404 Not Found", true},
        {"/a.txt?status=500&chunked=1", WebResult::ProtocolError, 500, "HTTP/1.1 500 Internal Server Error",
         true},
        {"/a.txt?status=503", WebResult::ProtocolError, 503, "503", true},
        {"/missing.txt", WebResult::ProtocolError, 404, "404", false},
        {"/a.txt?drop=5", WebResult::ConnectionError, 200, "transfer closed", false},
        {"/a.txt?drop=5&chunked=1", WebResult::ConnectionError, 200, "", false},
        {"/a.txt?drop=0", WebResult::ConnectionError, 200, "", false},
        {"/a.txt?redirect=1", WebResult::Success, 200, "", true},
        {"/a.txt?redirect=10", WebResult::Success, 200, "", true},
        {"/a.txt?redirect=11", WebResult::ConnectionError, 302, "redirects", false},
        {"/a.txt?redirect=50&chunked=1", WebResult::ConnectionError, 302, "redirects", false},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/a.txt", WebResult::ConnectionError, 0, "onnect",
         false},
        {"https://127.0.0.1:" + std::to_string(server->port()) + "/a.txt", WebResult::ConnectionError, 0,
         "SSL", false},
        {"http://", WebResult::ConnectionError, 0, "URL", false},
        {"HTTP://127.0.0.1:" + std::to_string(server->port()) + "/a.txt", WebResult::Success, 200, "", true},
    };
    std::vector<std::unique_ptr<WebRequest>> requests;
    // Everything is sent before anything is awaited, so the outcomes must hold with the transfers
    // running side by side.
    for (const auto& c : cases) requests.push_back(sent(c.target));
    for (size_t i = 0; i < requests.size(); ++i) {
        const Case& c = cases[i];
        WebRequest& r = *requests[i];
        SCOPED_TRACE(c.target);
        ASSERT_TRUE(finish(r));
        EXPECT_EQ(r.result(), c.result) << r.error();
        EXPECT_EQ(r.responseCode(), c.code);
        EXPECT_NE(r.error().find(c.says), std::string::npos) << r.error();
        // An error text is present exactly when the result is not Success, so an HTTP error status
        // has one even though its body arrived.
        EXPECT_EQ(r.error().empty(), c.result == WebResult::Success);
        if (c.keepsBody) {
            EXPECT_EQ(r.text(), text);
        } else if (c.result == WebResult::ConnectionError) {
            EXPECT_TRUE(r.data().empty());
        }
    }
}

TEST_F(HttpRequestTest, StalledBodyTimesOutAndItsConnectionCloses) {
    auto request = sent("/a.txt?stall=3", 0.2);
    ASSERT_TRUE(finish(*request));
    EXPECT_EQ(request->result(), WebResult::ConnectionError);
    EXPECT_EQ(request->error(), "Request timeout");
    // Whatever part of the body came before the timeout is not handed out.
    EXPECT_TRUE(request->data().empty());
    EXPECT_TRUE(noConnectionLeft());
    EXPECT_TRUE(stepUntil([&] { return NetworkThread::of(engine)->transfersInFlight() == 0; }));
}

// A listener that never accepts: connects succeed through the backlog, and no answer comes.
class SilentListener {
public:
    // Assigned in the constructor body because port_ is declared after fd_: in an initialiser
    // list, port_'s default of 0 would be applied after the call and wipe out the port that url()
    // needs.
    SilentListener() { fd_ = engine::test::bindLoopback(port_, 8); }
    ~SilentListener() { ::close(fd_); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/never"; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

TEST_F(HttpRequestTest, AServerThatNeverAnswersTimesOutOrIsAborted) {
    SilentListener silent;
    auto timed = sent(silent.url(), 0.2);
    auto aborted = sent(silent.url());
    ASSERT_TRUE(finish(*timed));
    EXPECT_EQ(timed->error(), "Request timeout");
    // Sent with a timeout of 0, this request is still waiting on the same silent server after the
    // other has timed out.
    EXPECT_FALSE(aborted->isDone());
    aborted->abort();
    // The abort shows at once, with no frame stepped in between.
    EXPECT_EQ(aborted->error(), "Request aborted");
    EXPECT_TRUE(stepUntil([&] { return NetworkThread::of(engine)->transfersInFlight() == 0; }));
}

TEST_F(HttpRequestTest, LargeBodiesArriveWhole) {
    // The second target sends the same bytes in chunks and after a redirect, so neither may add to
    // the body or lose any of it.
    for (const char* target : {"/big?size=8000000", "/big?size=8000000&chunked=1&redirect=1"}) {
        SCOPED_TRACE(target);
        auto request = sent(target);
        ASSERT_TRUE(finish(*request));
        EXPECT_EQ(request->result(), WebResult::Success) << request->error();
        EXPECT_TRUE(request->data() == generated(8000000));
    }
}

TEST_F(HttpRequestTest, AbortMidBodyStopsTheTransferAtOnce) {
    for (const char* target :
         {"/a.txt?stall=4", "/a.txt?stall=4&chunked=1", "/x?size=100000000&rate=100000"}) {
        SCOPED_TRACE(target);
        auto request = sent(target);
        // The server has answered and sent part of the body.
        ASSERT_TRUE(stepUntil([&] { return server->openConnections() == 1; }));
        engine.step();
        request->abort();
        EXPECT_TRUE(request->isDone());
        EXPECT_EQ(request->error(), "Request aborted");
        // An aborted transfer must close its connection, whereas a finished one may leave it open
        // for reuse.
        EXPECT_TRUE(noConnectionLeft());
        EXPECT_TRUE(stepUntil([&] { return NetworkThread::of(engine)->transfersInFlight() == 0; }));
        // A later frame changes nothing.
        engine.step();
        // The step runs whatever the network thread had still posted for this request, which must
        // not replace the aborted outcome.
        EXPECT_EQ(request->error(), "Request aborted");
    }
}

TEST_F(HttpRequestTest, DroppedRequestsLetGoOfTheirTransfers) {
    // Each request is destroyed straight after sending, before any frame, so its transfer may be
    // at any early stage. The count must still come down to zero with no request left to receive
    // the outcome.
    for (int i = 0; i < 10; ++i) sent("/a.txt?stall=2").reset();
    EXPECT_TRUE(stepUntil([&] { return NetworkThread::of(engine)->transfersInFlight() == 0; }));
    EXPECT_TRUE(noConnectionLeft());
}

TEST_F(HttpRequestTest, TheOutcomeReachesTheMainThreadInAFrame) {
    auto request = sent("/a.txt");
    // Sleeps without stepping, because a step would deliver the outcome and hide the state in
    // between. The wait is bounded at 10000 sleeps of 1 ms, at least 10 seconds.
    for (int i = 0; i < 10000 && engine.mainThread().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(engine.mainThread().empty()) << "the network thread posted the outcome";
    // The outcome is queued but not applied: the request changes only when the main thread runs
    // the queue in the step below.
    EXPECT_FALSE(request->isDone());
    EXPECT_TRUE(request->data().empty());
    engine.step();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->text(), text);
}

TEST_F(HttpRequestTest, ManyRequestsAtOnceShareTheOneNetworkThread) {
    size_t threadsBefore = engine.threads().size();
    std::vector<std::unique_ptr<WebRequest>> requests;
    for (int i = 0; i < 100; ++i) {
        // Each request has its own size, from 1000 to 1000 + 997 * 99 = 99703 bytes, so a body
        // delivered to the wrong request would be noticed.
        std::string query = "/r" + std::to_string(i) + "?size=" + std::to_string(1000 + 997 * i);
        // The three patterns overlap on purpose of coverage: request 52 is chunked (52 % 3 = 1),
        // has status 500 (52 % 5 = 2) and is dropped (52 % 7 = 3).
        if (i % 3 == 1) query += "&chunked=1";
        if (i % 5 == 2) query += "&status=500";
        if (i % 7 == 3) query += "&drop=100";
        requests.push_back(sent(query));
    }
    // The first send starts the network thread, and the other 99 add none.
    EXPECT_EQ(engine.threads().size(), threadsBefore + 1);
    ASSERT_TRUE(stepUntil([&] {
        for (auto& r : requests) {
            if (!r->isDone()) return false;
        }
        return true;
    }));
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        WebRequest& r = *requests[i];
        // Tested before the status, because a dropped transfer is a ConnectionError even when it
        // also carries status 500, as request 52 does.
        if (i % 7 == 3) {
            EXPECT_EQ(r.result(), WebResult::ConnectionError) << r.error();
            continue;
        }
        EXPECT_EQ(r.result(), i % 5 == 2 ? WebResult::ProtocolError : WebResult::Success) << r.error();
        // Holds for the status 500 requests too: a ProtocolError still delivers the whole body.
        EXPECT_EQ(r.data(), generated(1000 + 997 * i));
    }
    EXPECT_EQ(engine.threads().size(), threadsBefore + 1);
}

TEST_F(HttpRequestTest, EngineShutdownEndsRunningTransfersAndJoinsTheThread) {
    auto stalled = sent("/a.txt?stall=1");
    // Waits for the connection, so that the shutdown meets a transfer that is really running.
    ASSERT_TRUE(stepUntil([&] { return server->openConnections() == 1; }));
    EXPECT_EQ(engine.threads().size(), 1u);
    // HttpFixture's destructor calls shutdown() again later, so a second call has to be harmless.
    engine.shutdown();
    EXPECT_EQ(engine.threads().size(), 0u);
    EXPECT_TRUE(noConnectionLeft());
    // A request sent after the shutdown fails at once instead of waiting for a thread.
    auto late = WebRequest::get(url("/a.txt"));
    late->send();
    // Runs the main-thread queue directly instead of stepping a frame, which delivers the failure
    // that send() left there.
    engine.mainThread().drain(engine.log());
    EXPECT_TRUE(late->isDone());
    EXPECT_EQ(late->result(), WebResult::ConnectionError);
}

}  // namespace
}  // namespace engine::test
