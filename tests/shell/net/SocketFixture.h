/*
 * Gives the socket tests a manually driven engine, client sockets that the fixture owns, and
 * vectors that record what the hub reports. Status codes and bodies reach those vectors through
 * two hub callbacks, mostly while a test pumps handlerRecivePack. Log lines come from the sockets'
 * threads instead and are kept behind a mutex. A test therefore pumps to see a status or a body,
 * but can wait for a log line or a socket's own state without pumping.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "shell/net/SocketNative.h"
#include "shell/script/HostLuaDelegate.h"

namespace nettest {

using Body = std::vector<uint8_t>;

inline Body bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A real engine, the hub's socket channels recorded, and every engine-log line kept as it is
// written (the socket logs from its own threads).
class SocketTest : public ::testing::Test {
protected:
    SocketTest() : engine(engine::EngineOptions::manual(1)) {
        GameLib::hostLua::HostLuaDelegate::initstance.reset();
        engine.log().subscribeThreaded([this](const std::string& m, const std::string&, engine::LogType) {
            std::lock_guard lock(linesMutex);
            lines.push_back(m);
        });
        hub().setLuaToCSSocketStatusCallBack([this](int s) { statuses.push_back(s); });
        hub().setLuaToCSSocketReciveCallBack([this](std::span<const uint8_t> b) {
            received.emplace_back(b.begin(), b.end());
            if (onBody) onBody();
        });
    }
    // The order matters: the sockets go while the engine still runs, and shutdown comes before the
    // members that the log callback writes to are destroyed. The hub is static and its callbacks
    // capture this, so it is reset too.
    ~SocketTest() override {
        sockets.clear();
        engine.shutdown();
        GameLib::hostLua::HostLuaDelegate::initstance.reset();
    }
    static GameLib::hostLua::HostLuaDelegate& hub() { return GameLib::hostLua::HostLuaDelegate::instance(); }

    GameLib::socket::SocketNative& client() {
        // The vector holds pointers, so a reference returned earlier stays valid when a later call
        // makes it grow.
        sockets.push_back(std::make_shared<GameLib::socket::SocketNative>());
        return *sockets.back();
    }
    // Calls handlerRecivePack until `done` holds, at most `seconds`.
    bool pumpUntil(GameLib::socket::SocketNative& s, const std::function<bool()>& done, double seconds = 5) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            s.handlerRecivePack();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 5) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    }
    // Connects and pumps until Success. The same pump may already report a quick end after it.
    void connectTo(GameLib::socket::SocketNative& s, uint16_t port) {
        const size_t before = statuses.size();
        s.connect("127.0.0.1", port);
        ASSERT_TRUE(pumpUntil(s, [&] { return statuses.size() > before; })) << "no status";
        // Looks at the first new entry, not the last, because a Closed may already follow it.
        ASSERT_EQ(statuses[before], 1);
    }
    int countLines(const std::string& part) {
        std::lock_guard lock(linesMutex);
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    std::string allLines() {
        std::lock_guard lock(linesMutex);
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }

    engine::Engine engine;
    std::vector<int> statuses;
    std::vector<Body> received;
    std::function<void()> onBody;
    // Guards lines only. statuses and received have no lock, so their callbacks must run on the
    // test's own thread.
    std::mutex linesMutex;
    std::vector<std::string> lines;
    std::vector<std::shared_ptr<GameLib::socket::SocketNative>> sockets;
};

}  // namespace nettest
