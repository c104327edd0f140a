/*
 * Exercises the process-wide hub that hands ticks, socket data, pause changes and action text from
 * native code to registered callbacks. The tests register a callback through a setLuaToCS method,
 * fire its channel through the matching setCSTOLua or setHostToLua method, then read captured
 * locals or the log lines gathered by the fixture. Results are read straight after firing, so the
 * tests depend on delivery being synchronous. The fixture drops the hub before and after each
 * test, so no callback carries over.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "shell/script/ActionEvetDispatcher.h"
#include "shell/script/HostLuaDelegate.h"

namespace {

using GameLib::hostLua::HostLuaDelegate;

class HubTest : public ::testing::Test {
protected:
    HubTest() : engine(options()) {
        HostLuaDelegate::initstance.reset();
        engine.log().subscribe([this](const std::string& m, const std::string&, engine::LogType t) {
            lines.push_back(m);
            types.push_back(t);
        });
    }
    // Registered callbacks capture locals of the test body by reference. Dropping the hub here
    // keeps a later test from calling into locals that no longer exist.
    ~HubTest() override { HostLuaDelegate::initstance.reset(); }
    static engine::EngineOptions options() { return engine::EngineOptions::manual(1); }
    HostLuaDelegate& hub() { return HostLuaDelegate::instance(); }

    // Both vectors must stay declared before engine: members are destroyed in reverse order, so
    // the log subscriber, which captures this, still has somewhere to write while the engine shuts
    // down.
    std::vector<std::string> lines;
    std::vector<engine::LogType> types;
    engine::Engine engine;
};

TEST_F(HubTest, ChannelsWithoutACallbackStayQuietExceptPauseAndAction) {
    hub().setHostToLuaTickCallBack(0.1f);
    hub().setCSTOLuaFixedCallBack(0.02f);
    hub().setCSTOLuaLateCallBack(0.1f);
    hub().setCSTOLuaSocketStatusCallBack(1);
    std::vector<uint8_t> body{1, 2, 3};
    hub().setCSTOLuaSocketReciveCallBack(body);
    EXPECT_TRUE(lines.empty());

    hub().setCSTOLuaAppPauseCallBack(true);
    hub().setCSTOLuaAppPauseCallBack(false);
    hub().setCSTOLuaActionCallBack("jump");
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // line is left open.
    EXPECT_EQ(lines[0].rfind("app暂停回调Error", 0), 0u);
    EXPECT_EQ(lines[1].rfind("app暂停回调Error", 0), 0u);
    EXPECT_EQ(lines[2].rfind("action事件回调Error", 0), 0u);
    for (auto t : types)
        EXPECT_EQ(t, engine::LogType::Log) << "plain severity, so the game log does not copy it";
}

TEST_F(HubTest, EachChannelDeliversItsArgument) {
    float tick = 0, fixed = 0, late = 0;
    int status = 0;
    std::vector<uint8_t> received;
    bool paused = false;
    std::string action;
    hub().setLuaToCSTickCallBack([&](float v) { tick = v; });
    hub().setLuaToCSFixedCallBack([&](float v) { fixed = v; });
    hub().setLuaToCSLateCallBack([&](float v) { late = v; });
    hub().setLuaToCSSocketStatusCallBack([&](int v) { status = v; });
    hub().setLuaToCSSocketReciveCallBack(
        [&](std::span<const uint8_t> b) { received.assign(b.begin(), b.end()); });
    hub().setLuaToCSAppPauseCallBack([&](bool v) { paused = v; });
    hub().setLuaToCSActionEventCallBack([&](const std::string& v) { action = v; });

    std::vector<uint8_t> body{9, 8, 7};
    hub().setHostToLuaTickCallBack(0.5f);
    hub().setCSTOLuaFixedCallBack(0.02f);
    hub().setCSTOLuaLateCallBack(0.25f);
    hub().setCSTOLuaSocketStatusCallBack(3);
    hub().setCSTOLuaSocketReciveCallBack(body);
    hub().setCSTOLuaAppPauseCallBack(true);
    hub().setCSTOLuaActionCallBack("attack");
    EXPECT_EQ(tick, 0.5f);
    EXPECT_EQ(fixed, 0.02f);
    EXPECT_EQ(late, 0.25f);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(received, body);
    EXPECT_TRUE(paused);
    EXPECT_EQ(action, "attack");
    EXPECT_TRUE(lines.empty());
}

TEST_F(HubTest, ARaisingCallbackIsLoggedEveryTimeAndStaysRegistered) {
    int calls = 0;
    hub().setLuaToCSTickCallBack([&](float) {
        ++calls;
        throw std::runtime_error("bad tick");
    });
    hub().setHostToLuaTickCallBack(0.1f);
    hub().setHostToLuaTickCallBack(0.1f);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"tick回调Errorbad tick", "tick回调Errorbad tick"}));

    hub().setLuaToCSSocketReciveCallBack([](std::span<const uint8_t>) { throw std::runtime_error("x"); });
    // An empty body is still delivered: the callback has to run for its exception to be logged.
    hub().setCSTOLuaSocketReciveCallBack({});
    EXPECT_EQ(lines.back(), "socket的recive回调Errorx");
}

TEST_F(HubTest, RegisteringReplacesAndNothingClears) {
    int first = 0, second = 0;
    hub().setLuaToCSTickCallBack([&](float) { ++first; });
    hub().setLuaToCSTickCallBack([&](float) { ++second; });
    hub().setHostToLuaTickCallBack(0.1f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // An empty function is stored like any other and takes the second callback's place, which is
    // why second stays at 1 after the next tick.
    hub().setLuaToCSTickCallBack({});
    hub().setHostToLuaTickCallBack(0.1f);
    EXPECT_EQ(second, 1);
}

TEST_F(HubTest, ActionEventsSentToAnObjectReachTheActionChannel) {
    std::string got;
    hub().setLuaToCSActionEventCallBack([&](const std::string& v) { got = v; });
    engine::GameObject* go = engine::GameObject::create("hero");
    go->addComponent<ActionEvetDispatcher>();
    // The component passes the message to the hub before sendMessage returns, so got can be read
    // on the next line without running a frame.
    EXPECT_EQ(go->sendMessage("ActionEvent", "footstep"), 1);
    EXPECT_EQ(got, "footstep");
}

}  // namespace
