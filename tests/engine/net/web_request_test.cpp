/*
 * Runs web requests through the whole engine: a request is sent, a worker thread reads its bytes,
 * and the outcome comes back through the engine's main-thread queue when a frame is stepped. A
 * test therefore usually sends, steps frames until the request is done, and then compares result,
 * error and data. The files and the application package it reads live in a temporary folder that
 * the fixture owns. For time-outs, aborts and busy workers the tests read a named pipe that never
 * ends, so a worker stays occupied until something releases it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/net/WebRequest.h"
#include "tests/engine/net/TestPackage.h"

namespace engine {
// Readable results in failure messages.
inline void PrintTo(WebResult result, std::ostream* out) {
    *out << webResultName(result);
}
}  // namespace engine

namespace engine::test {
namespace {

// Members are built in the order dir, apk, engine, and destroyed in reverse. The engine thus shuts
// down before the folder holding the files its workers may still be reading is removed.
class WebRequestTest : public ::testing::Test {
protected:
    // The pipe tests count on two workers here: two endless reads occupy both. With a larger
    // number the third request in the busy-worker test would find a free worker and succeed.
    static EngineOptions options() { return EngineOptions::manual(2); }

    // Steps frames until `done`, sleeping a little between frames so that workers get their
    // turn. Bounded, so a request that never finishes fails the test instead of hanging it.
    bool stepUntil(const std::function<bool()>& done) { return stepUntil(engine, done); }
    // The outcome of a request reaches the engine that was current when it was sent.
    static bool stepUntil(Engine& stepped, const std::function<bool()>& done) {
        // The condition is tested before the step, so one that already holds costs no frame. With
        // a sleep of at least 1 ms a round, 5000 rounds give a request five seconds or more.
        for (int frame = 0; frame < 5000; ++frame) {
            if (done()) return true;
            stepped.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The last round steps after its check, so what that frame delivered is still looked at
        // once.
        return done();
    }
    // Steps the fixture's own engine. A request sent while another engine is current needs the
    // two-argument stepUntil with that engine.
    bool finish(WebRequest& request) {
        return stepUntil([&] { return request.isDone(); });
    }
    // The timeout is set before send(). With 0 the tests on the pipe expect a request to stay
    // pending for as long as it is left alone. The caller owns the request, and dropping the
    // pointer while its job runs is itself something the tests try out.
    std::unique_ptr<WebRequest> sent(const std::string& url, double timeout = 0) {
        auto request = WebRequest::get(url);
        request->setTimeout(timeout);
        request->send();
        return request;
    }

    // A pipe that holds a writer and so never reaches its end: a read of it cannot finish.
    // Empty when this system offers no named pipes.
    std::string endlessPipe() {
        std::string path = dir.file("endless.fifo");
        if (::mkfifo(path.c_str(), 0600) != 0) return {};
        // Asks for both directions because a write-only, non-blocking open of a FIFO fails while
        // nobody reads it. While this descriptor stays open the pipe has a writer, so a reader
        // finds neither bytes nor an end of file.
        pipeWriter_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
        return pipeWriter_ >= 0 ? path : std::string();
    }

    // This body runs before the engine member is destroyed. Closing the last writer gives a read
    // still pending on the pipe its end of file, so it need not hold up the engine's shutdown.
    ~WebRequestTest() override {
        if (pipeWriter_ >= 0) ::close(pipeWriter_);
    }

    testutil::TempDir dir;
    TestApk apk{dir};
    Engine engine{options()};

private:
    // -1 means no pipe was opened, and the destructor then closes nothing.
    int pipeWriter_ = -1;
};

TEST_F(WebRequestTest, ReadsFileUrlsInTheFormsTheBootBuilds) {
    std::string path = dir.write("StreamingAssets/gamelua/Game.lua", apk.gameLua);
    for (const std::string& url : {"file://" + path, "file:///" + path, "file://localhost" + path}) {
        auto request = sent(url);
        ASSERT_TRUE(finish(*request)) << url;
        EXPECT_EQ(request->result(), WebResult::Success) << url << ": " << request->error();
        EXPECT_EQ(request->text(), apk.gameLua) << url;
        EXPECT_EQ(request->error(), "");
        // A file has no HTTP status, so the code stays 0 even on success.
        EXPECT_EQ(request->responseCode(), 0);
        EXPECT_EQ(request->url(), url);
    }
    std::string big = dir.write("big.bin", apk.blob);
    auto request = sent("file://" + big);
    ASSERT_TRUE(finish(*request));
    EXPECT_EQ(request->data(), apk.blob) << "read over several chunks";
    std::string empty = dir.write("empty.txt", "");
    // An empty file is a success without bytes. Callers must look at result() to tell it from a
    // failure, since both leave data() empty.
    request = sent("file://" + empty);
    ASSERT_TRUE(finish(*request));
    EXPECT_EQ(request->result(), WebResult::Success);
    EXPECT_TRUE(request->data().empty());
}

TEST_F(WebRequestTest, ReadsEntriesOfTheApplicationPackage) {
    struct Case {
        const char* entry;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {TestApk::gameLuaEntry, bytesOf(apk.gameLua)},
        {TestApk::gameConfigEntry, bytesOf(apk.gameConfig)},
        {TestApk::blobEntry, apk.blob},
    };
    for (const auto& c : cases) {
        auto request = sent(apk.url(c.entry));
        // No frame has been stepped yet, so the request may well be pending. What must not happen
        // is a request that calls itself done while its bytes are still to come.
        EXPECT_FALSE(request->isDone() && request->data().empty()) << "done only with its data";
        ASSERT_TRUE(finish(*request)) << c.entry;
        EXPECT_EQ(request->result(), WebResult::Success) << request->error();
        EXPECT_EQ(request->data(), c.bytes) << c.entry;
    }
}

// Builds a second engine whose data folder is the package file, so the streaming assets path leads
// into the package. The request is sent while that engine is current, which is why it is stepped
// here; finish() would step the fixture's engine and wait in vain.
TEST_F(WebRequestTest, StreamingAssetsOfTheAndroidKindAreReadableByRequest) {
    EngineOptions o = options();
    o.platform = PlatformKind::Android;
    o.dataFolder = apk.path;
    Engine android(o);
    auto request = WebRequest::get(android.application().streamingAssetsPath() + "/gamelua/Game.lua");
    request->send();
    ASSERT_TRUE(stepUntil(android, [&] { return request->isDone(); }));
    EXPECT_EQ(request->text(), apk.gameLua) << request->error();
}

TEST_F(WebRequestTest, FailuresFinishWithAnErrorResultAndNoData) {
    std::vector<uint8_t> whole = testutil::readFile(apk.path);
    // Keeps the first 1000 bytes, so the package has to be at least that long. A ZIP archive has
    // its directory at the end, and cutting that off leaves a file that exists but cannot be read
    // as a package.
    std::string truncated =
        dir.write("truncated.apk", std::vector<uint8_t>(whole.begin(), whole.begin() + 1000));
    // The expected text is searched for inside the error, so the wording around it may change.
    // Among these cases only the damaged package gives DataProcessingError; a missing file, a bad
    // path or an unusable URL gives ConnectionError.
    struct Case {
        std::string url;
        WebResult result;
        std::string says;
    } cases[] = {
        {"file://" + dir.file("missing.lua"), WebResult::ConnectionError, "missing.lua"},
        {"file://" + dir.path().string(), WebResult::ConnectionError, "folder"},
        {"file://relative/Game.lua", WebResult::ConnectionError, "relative path"},
        {"file:///dev/zero", WebResult::ConnectionError, "not a file"},
        {"jar:file://" + dir.file("missing.apk") + "!/assets/x", WebResult::ConnectionError, "not found"},
        {apk.url("assets/gamelua/Missing.lua"), WebResult::ConnectionError, "Missing.lua"},
        {"jar:file://" + truncated + "!/" + TestApk::gameLuaEntry, WebResult::DataProcessingError, "damaged"},
        {"jar:file://" + apk.path, WebResult::ConnectionError, "!/"},
        {"ftp://127.0.0.1/Game.lua", WebResult::ConnectionError, "unsupported URL scheme \"ftp\""},
        {"/plain/path/Game.lua", WebResult::ConnectionError, "no scheme"},
        {"", WebResult::ConnectionError, "no scheme"},
    };
    for (const auto& c : cases) {
        // Bad URLs go the same way as good ones: send() does not throw for them, and the failure
        // is read from the request once it is done.
        auto request = sent(c.url);
        ASSERT_TRUE(finish(*request)) << c.url;
        EXPECT_EQ(request->result(), c.result) << c.url << ": " << request->error();
        EXPECT_NE(request->error().find(c.says), std::string::npos) << c.url << ": " << request->error();
        EXPECT_TRUE(request->data().empty()) << c.url;
    }
}

TEST_F(WebRequestTest, NothingIsVisibleBeforeTheRequestIsDone) {
    auto request = WebRequest::get(apk.url(TestApk::gameLuaEntry));
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->result(), WebResult::InProgress);
    EXPECT_EQ(request->error(), "");
    EXPECT_TRUE(request->data().empty());
    request->send();
    // A request can be sent once. The second call throws but must leave the first one running, as
    // the text that arrives below shows.
    EXPECT_THROW(request->send(), std::logic_error);
    ASSERT_TRUE(finish(*request));
    EXPECT_EQ(request->text(), apk.gameLua);
}

struct Extractor : Behaviour {
    std::string url;
    std::string target;
    std::string outcome;

    // The request is a local of the coroutine, so it lives in the coroutine's frame across both
    // suspensions and the reference to its bytes stays valid until the routine ends.
    Routine extract() {
        auto request = WebRequest::get(url);
        request->send();
        co_await request->wait();
        const auto& bytes = request->data();
        // The stream is a temporary: it is destroyed at the end of this statement, which flushes
        // and closes the file before the routine suspends again.
        std::ofstream(target, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        co_await nextFrame();
        // Set last, so a test that sees a non-empty outcome can count on the target file being
        // complete.
        outcome = std::string(webResultName(request->result()));
    }
};

TEST_F(WebRequestTest, RoutinesAwaitARequestAndGoOnInALaterFrame) {
    auto* extractor = GameObject::create("GameManager")->addComponent<Extractor>();
    extractor->url = apk.url(TestApk::gameConfigEntry);
    extractor->target = dir.file("Game.lua");
    extractor->startRoutine(extractor->extract());
    // Whatever the speed of the worker, the routine has a nextFrame() before it sets the outcome,
    // so nothing can be there before a frame is stepped.
    EXPECT_EQ(extractor->outcome, "");
    ASSERT_TRUE(stepUntil([&] { return !extractor->outcome.empty(); }));
    EXPECT_EQ(extractor->outcome, "Success");
    EXPECT_EQ(testutil::readFile(extractor->target), bytesOf(apk.gameConfig));
}

// The worker hands the outcome to the main thread through the engine's queue: nothing of it is
// visible before the frame that drains the queue, and in that frame both a poll and an awaiting
// routine see it.
TEST_F(WebRequestTest, TheOutcomeArrivesWithTheFrameAfterTheBytes) {
    struct Waiter : Behaviour {
        WebRequest* request = nullptr;
        // -1 marks a routine that has not woken, which no frame count can match.
        int64_t wokeInFrame = -1;
        Routine await() {
            co_await request->wait();
            wokeInFrame = Engine::current().time().frameCount();
        }
    };
    auto request = sent(apk.url(TestApk::blobEntry));
    auto* waiter = GameObject::create("waiter")->addComponent<Waiter>();
    waiter->request = request.get();
    waiter->startRoutine(waiter->await());
    bool handedOver = false;
    // Watches the queue without stepping, because a step would drain it and deliver the outcome
    // before the checks below could see the state in between.
    for (int i = 0; i < 5000 && !handedOver; ++i) {
        handedOver = !engine.mainThread().empty();
        if (!handedOver) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(handedOver) << "the worker finished and posted";
    EXPECT_FALSE(request->isDone()) << "the outcome waits for the frame";
    EXPECT_EQ(request->result(), WebResult::InProgress);
    EXPECT_TRUE(request->data().empty());
    engine.step();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->data(), apk.blob);
    // The count read after step() is still that of the frame just run, so equality means that the
    // routine woke within that one step and not in a later frame.
    EXPECT_EQ(waiter->wokeInFrame, engine.time().frameCount()) << "the routine woke in the same frame";
}

TEST_F(WebRequestTest, ARequestThatCannotFinishTimesOut) {
    std::string pipe = endlessPipe();
    if (pipe.empty()) GTEST_SKIP() << "no named pipes here";
    auto request = sent("file://" + pipe, 0.05);
    // If the limit did not cut the read short, finish() would use up its frames and return false.
    ASSERT_TRUE(finish(*request));
    EXPECT_EQ(request->result(), WebResult::ConnectionError);
    EXPECT_EQ(request->error(), "Request timeout");
}

TEST_F(WebRequestTest, TimeOutsHoldWhileEveryWorkerIsBusy) {
    std::string pipe = endlessPipe();
    if (pipe.empty()) GTEST_SKIP() << "no named pipes here";
    // Both workers wait on the pipe; the third request waits in the queue.
    auto first = sent("file://" + pipe);
    auto second = sent("file://" + pipe);
    // This entry is readable and would succeed if a worker took it. With both workers held, its
    // time-out has to run while the request is still waiting in the queue.
    auto queued = sent(apk.url(TestApk::gameLuaEntry), 0.05);
    ASSERT_TRUE(finish(*queued));
    EXPECT_EQ(queued->error(), "Request timeout");
    EXPECT_FALSE(first->isDone());
    EXPECT_FALSE(second->isDone());
}

TEST_F(WebRequestTest, AbortAndDestructionReleaseTheWorkers) {
    std::string pipe = endlessPipe();
    if (pipe.empty()) GTEST_SKIP() << "no named pipes here";
    auto aborted = sent("file://" + pipe);
    auto dropped = sent("file://" + pipe);
    engine.step();
    EXPECT_FALSE(aborted->isDone());
    // No frame is stepped between the abort and the checks: unlike a worker's outcome, an abort
    // takes effect on the calling thread straight away.
    aborted->abort();
    EXPECT_TRUE(aborted->isDone()) << "an abort finishes the request at once";
    EXPECT_EQ(aborted->result(), WebResult::ConnectionError);
    EXPECT_EQ(aborted->error(), "Request aborted");
    // A second abort changes nothing; the request is already finished.
    aborted->abort();
    EXPECT_EQ(aborted->error(), "Request aborted");
    // Destroying a pending request has to end its read just as abort() does, or the worker would
    // stay on the pipe.
    dropped.reset();

    // Both workers were busy with the pipe; a job posted now runs only if both let go.
    std::atomic<int> ran{0};
    // The counter is atomic because the workers raise it while the main thread polls it. The jobs
    // refer to a local, so the test waits for both before it returns.
    engine.workers().post([&] { ++ran; });
    engine.workers().post([&] { ++ran; });
    EXPECT_TRUE(stepUntil([&] { return ran.load() == 2; }));
}

TEST_F(WebRequestTest, AbortBeforeSendFinishesTheRequest) {
    auto request = WebRequest::get(apk.url(TestApk::gameLuaEntry));
    // Aborting counts as finishing even when nothing was sent, and a finished request cannot be
    // sent afterwards.
    request->abort();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "Request aborted");
    EXPECT_THROW(request->send(), std::logic_error);
    auto finished = sent(apk.url(TestApk::gameLuaEntry));
    ASSERT_TRUE(finish(*finished));
    finished->abort();
    EXPECT_EQ(finished->result(), WebResult::Success) << "a finished request keeps its result";
}

TEST_F(WebRequestTest, RequestsDroppedWhileTheirJobRunsAreSafe) {
    std::string big = dir.write("big.bin", apk.blob);
    for (int i = 0; i < 20; ++i) {
        // The request goes as soon as it is sent, when its job may be waiting, reading or already
        // posting its outcome. Repeating this twenty times with two kinds of URL meets different
        // moments of that race.
        sent("file://" + big).reset();
        sent(apk.url(TestApk::gameConfigEntry)).reset();
    }
    // A routine may outlive the request it waits for.
    auto request = sent(apk.url(TestApk::blobEntry));
    // The awaiter must keep the state it looks at alive by itself, because the request is
    // destroyed on the next line.
    RoutineAwaiter waiting = request->wait();
    request.reset();
    std::atomic<bool> idle{false};
    engine.workers().post([&] { idle = true; });
    ASSERT_TRUE(stepUntil([&] { return idle.load(); }));
    // The condition has to be true after the request is gone, otherwise a routine waiting on it
    // would never wake.
    EXPECT_TRUE(waiting.wait.until()) << "the aborted state is still there to be read";
}

TEST_F(WebRequestTest, ManyRequestsAtOnceEachGetTheirOwnBytes) {
    std::vector<std::unique_ptr<WebRequest>> requests;
    std::vector<std::vector<uint8_t>> expected;
    for (int i = 0; i < 12; ++i) {
        std::string path = dir.write("file" + std::to_string(i) + ".txt", "file number " + std::to_string(i));
        // Odd numbers read their own small file; even ones alternate between two package entries.
        // So 0 reads the config, 1 its file, 2 the blob, 3 its file, and 4 the config again. The
        // expected bytes below use the same choice and must stay in step with it.
        requests.push_back(
            sent(i % 2 ? "file://" + path : apk.url(i % 4 ? TestApk::blobEntry : TestApk::gameConfigEntry)));
        expected.push_back(i % 2 ? bytesOf("file number " + std::to_string(i))
                                 : (i % 4 ? apk.blob : bytesOf(apk.gameConfig)));
    }
    // Twelve requests share two workers, so they may finish in any order. Comparing by index
    // afterwards shows that no outcome reached the wrong request.
    ASSERT_TRUE(stepUntil([&] {
        for (auto& r : requests) {
            if (!r->isDone()) return false;
        }
        return true;
    }));
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i]->result(), WebResult::Success) << i << ": " << requests[i]->error();
        EXPECT_EQ(requests[i]->data(), expected[i]) << i;
    }
}

}  // namespace
}  // namespace engine::test
