// The one hand-over from other threads to the main thread, and the engine's own threads. Real
// threads throughout; the tsan preset runs these.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "CoreFixture.h"

namespace engine::test {
namespace {

using Calls = std::vector<std::string>;

// Only the order within each thread is promised and checked; how the threads interleave is left
// open. The lists need no lock, because the posted tasks touch them on the main thread.
TEST_F(CoreTest, TasksOfManyThreadsRunInTheFrameInTheirPostingOrder) {
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<int>> seen(kThreads);  // main thread only
    {
        // Leaving this block joins the threads, so everything has been posted before the last
        // frame below runs.
        std::vector<std::jthread> posters;
        for (int t = 0; t < kThreads; ++t) {
            // The thread's number is captured by value, since the loop changes t while the thread
            // is running.
            posters.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i)
                    engine.mainThread().post([&seen, t, i] { seen[t].push_back(i); });
            });
        }
        // Frames go on while the threads post.
        for (int f = 0; f < 5; ++f) frames(1);
    }
    // Picks up the tasks that were posted after the fifth frame had drained the queue.
    frames(1);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kEach)) << "thread " << t;
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

// A frame runs only the tasks that were waiting when it began to drain. A task that keeps posting
// itself therefore gets one turn per frame and cannot hold the frame up for ever.
TEST_F(CoreTest, ATaskPostedByATaskRunsInTheNextFrame) {
    int runs = 0;
    engine.mainThread().post([&] {
        ++runs;
        engine.mainThread().post([&] { ++runs; });
    });
    frames(1);
    EXPECT_EQ(runs, 1);
    frames(1);
    EXPECT_EQ(runs, 2);
}

TEST_F(CoreTest, LogLinesOfOtherThreadsTravelInTheSameQueueAsTheirTasks) {
    Calls order;
    engine.log().subscribe([&](const std::string& m, const std::string&, LogType) { order.push_back(m); });
    std::thread([&] {
        engine.log().log("first");
        engine.mainThread().post([&] { order.push_back("task"); });
        // Joined before anything is checked, so all three entries are in the queue and an empty
        // order list means they are waiting, not late.
        engine.log().log("last");
    }).join();
    EXPECT_FALSE(engine.mainThread().empty()) << "the lines wait in the engine's queue";
    EXPECT_TRUE(order.empty());
    frames(1);
    // With separate queues for lines and tasks, "task" could end up before "first" or after
    // "last".
    EXPECT_EQ(order, (Calls{"first", "task", "last"}));
}

TEST(EngineLog, WithoutAnEngineOtherThreadsAreDeliveredOnDispatch) {
    Log log;
    log.setEchoStderr(false);
    Calls seen;
    log.subscribe([&](const std::string& m, const std::string&, LogType) { seen.push_back(m); });
    // Subscribers are not called on the logging thread; the line waits until dispatchPending is
    // called.
    std::thread([&] { log.warning("from a thread"); }).join();
    EXPECT_TRUE(seen.empty());
    log.dispatchPending();
    EXPECT_EQ(seen, Calls{"from a thread"});

    // Lines waiting when a queue is set are delivered then, not lost.
    std::thread([&] { log.log("waiting"); }).join();
    MainThreadQueue queue;
    log.setMainThreadQueue(&queue);
    EXPECT_EQ(seen.back(), "waiting");
    std::thread([&] { log.log("queued"); }).join();
    // The return value is the number of entries that were run, here the one waiting line.
    EXPECT_EQ(queue.drain(log), 1u);
    EXPECT_EQ(seen.back(), "queued");
    // The queue is declared after the log and so is destroyed before it; the log must not be left
    // pointing at it.
    log.setMainThreadQueue(nullptr);
}

TEST(OwnedThreads, JoinedAtShutdownBeforeTheQueueClosesSoTheirLastPostsRun) {
    constexpr int kThreads = 3;
    auto farewells = std::make_shared<std::atomic<int>>(0);
    // Declared outside the engine's block, because tasks still waiting at shutdown add to it while
    // the engine is being destroyed.
    std::atomic<int> ticks{0};
    {
        Engine engine(EngineOptions::manual(1));
        for (int i = 0; i < kThreads; ++i) {
            engine.threads().start("socket " + std::to_string(i),
                                   [&engine, &ticks, farewells](std::stop_token stop) {
                                       while (!stop.stop_requested()) {
                                           engine.mainThread().post([&ticks] { ++ticks; });
                                           std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                       }
                                       // Posted after the stop: still runs, on the main thread, before the
                                       // engine is gone.
                                       engine.mainThread().post([farewells] { ++*farewells; });
                                   });
        }
        EXPECT_EQ(engine.threads().size(), size_t(kThreads));
        // Waits for a first tick without relying on the scheduler, but gives up after 20 steps so
        // that a failure cannot hang the test.
        for (int f = 0; f < 20 && ticks.load() == 0; ++f) {
            engine.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_GT(ticks.load(), 0);
    }
    // The engine has been destroyed at the end of the block. That stopped and joined the threads
    // and then ran what they had posted last, one farewell for each of the three.
    EXPECT_EQ(farewells->load(), kThreads);
}

TEST(OwnedThreads, HandlesStopAndJoinEarlyAndFailuresAreOneLine) {
    Engine engine(EngineOptions::manual(1));
    Calls exceptions;
    engine.log().subscribe([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Exception) exceptions.push_back(m);
    });

    OwnedThread waiter = engine.threads().start("waiter", [](std::stop_token stop) {
        while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_TRUE(waiter.running());
    // Asks the thread to stop and then waits for it, so running() is certain to be false
    // afterwards.
    waiter.stopAndJoin();
    EXPECT_FALSE(waiter.running());
    waiter.stopAndJoin();  // again: nothing to wait for

    std::promise<void> failed;
    OwnedThread failing = engine.threads().start("download", [&failed](std::stop_token) {
        struct Signal {
            std::promise<void>& p;
            // Runs while the exception unwinds the thread's function, which tells the test that
            // the body has been entered and has thrown.
            ~Signal() { p.set_value(); }
        } signal{failed};
        throw std::runtime_error("connection reset");
    });
    failed.get_future().wait();
    // The signal fires before the exception has left the function and been reported. Only the join
    // makes sure that the report is in the queue for the step below.
    failing.stopAndJoin();
    engine.step();  // the report of another thread reaches main-thread subscribers in the frame
    EXPECT_EQ(exceptions, Calls{"thread \"download\": connection reset"});

    // Finished threads are joined and let go of when the next one starts.
    std::promise<OwnedThread> handle;
    std::promise<bool> askedItself;
    OwnedThread self = engine.threads().start("self", [&handle, &askedItself](std::stop_token stop) {
        // Waiting here would never end, because the thread would be waiting for itself.
        handle.get_future().get().stopAndJoin();  // from the thread itself: only asks
        askedItself.set_value(stop.stop_requested());
    });
    handle.set_value(self);
    EXPECT_TRUE(askedItself.get_future().get());
    self.stopAndJoin();
    // Starting this thread clears out the finished ones before it, and joining it does not remove
    // its own entry, which leaves a count of one.
    engine.threads().start("last", [](std::stop_token) {}).stopAndJoin();
    EXPECT_EQ(engine.threads().size(), 1u) << "only the last one is still held";

    engine.shutdown();
    EXPECT_EQ(engine.threads().size(), 0u);
    // After shutdown nobody would be left to join a new thread, so starting one is refused with an
    // exception.
    EXPECT_THROW(engine.threads().start("late", [](std::stop_token) {}), std::logic_error);
}

}  // namespace
}  // namespace engine::test
