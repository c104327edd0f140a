#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/net/WebRequest.h"
#include "tests/engine/assets/TempDir.h"
#include "tools/shelldev/HttpServer.h"

namespace engine::test {

// An engine and a real `shelldev http` server on 127.0.0.1 serving a fresh folder.
class HttpFixture : public ::testing::Test {
protected:
    HttpFixture() {
        shelldev::HttpServerOptions options;
        options.root = dir.path().string();
        server = std::make_unique<shelldev::HttpServer>(options);
        server->start();
    }
    // The engine goes first: its network thread closes the connections it keeps for reuse.
    ~HttpFixture() override { engine.shutdown(); }

    std::string url(const std::string& path) const { return server->url(path); }

    // Steps frames until `done`, with a short sleep between frames; bounded, so that a request
    // that never finishes fails the test instead of hanging it.
    bool stepUntil(const std::function<bool()>& done) {
        for (int frame = 0; frame < 20000; ++frame) {
            if (done()) return true;
            engine.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool finish(WebRequest& request) {
        return stepUntil([&] { return request.isDone(); });
    }
    std::unique_ptr<WebRequest> sent(std::unique_ptr<WebRequest> request, double timeout = 0) {
        request->setTimeout(timeout);
        request->send();
        return request;
    }
    std::unique_ptr<WebRequest> sent(const std::string& target, double timeout = 0) {
        return sent(WebRequest::get(target.starts_with("/") ? url(target) : target), timeout);
    }
    bool noConnectionLeft() { return server->waitForOpenConnections(0, std::chrono::seconds(10)); }

    testutil::TempDir dir;
    std::unique_ptr<shelldev::HttpServer> server;
    Engine engine{EngineOptions::manual(2)};
};

}  // namespace engine::test
