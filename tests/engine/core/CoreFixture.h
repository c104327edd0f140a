#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"

namespace engine::test {

// A fresh engine on a manual clock at 50 frames per second (0.02 s a frame).
class CoreTest : public ::testing::Test {
protected:
    CoreTest() : engine(options()) { engine.application().setTargetFrameRate(50); }

    static EngineOptions options() { return EngineOptions::manual(2); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step();
    }

    // Declared before the engine: behaviours still write to it while the engine shuts down.
    std::vector<std::string> calls;
    Engine engine;
};

// Records every life-cycle call as "name:call".
class Recorder : public Behaviour {
public:
    explicit Recorder(std::vector<std::string>* log) : log_(log) {}
    const char* typeName() const override { return "Recorder"; }

protected:
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("lateUpdate"); }
    void fixedUpdate() override { note("fixedUpdate"); }
    void onGUI() override { note("onGUI"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
    void onApplicationPause(bool paused) override { note(paused ? "pause" : "resume"); }

private:
    void note(const char* call) { log_->push_back(gameObject()->name() + ":" + call); }
    std::vector<std::string>* log_;
};

}  // namespace engine::test
