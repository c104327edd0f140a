#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Clock.h"

namespace engine {

// Frame timing, as read by components. Game time follows real time, with the
// frame delta clamped to maximumDeltaTime so that a stall does not jump the game.
class Time {
public:
    explicit Time(std::unique_ptr<Clock> clock);

    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return deltaTime_; }
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double realtimeSinceStartup() const { return clock_->now(); }
    double timeSinceLevelLoad() const { return time_ - levelLoadTime_; }
    int64_t frameCount() const { return frameCount_; }

    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void setFixedDeltaTime(float step) { fixedDeltaTime_ = step > 0 ? step : fixedDeltaTime_; }
    double fixedTime() const { return fixedTime_; }
    float maximumDeltaTime() const { return maximumDeltaTime_; }
    void setMaximumDeltaTime(float value) { maximumDeltaTime_ = value; }
    bool inFixedTimeStep() const { return inFixedStep_; }

    Clock& clock() { return *clock_; }
    bool manual() const { return clock_->isManual(); }

    // Frame loop.
    void beginFrame(double frameStep);
    // True while another physics step fits into the time up to this frame.
    bool beginFixedStep();
    void endFixedStep() { inFixedStep_ = false; }
    void markLevelLoaded() { levelLoadTime_ = time_; }

private:
    std::unique_ptr<Clock> clock_;
    double lastReal_ = 0;
    double time_ = 0;
    float deltaTime_ = 0;
    int64_t frameCount_ = 0;
    float fixedDeltaTime_ = 0.02f;
    double fixedTime_ = 0;
    float maximumDeltaTime_ = 1.0f / 3.0f;
    double levelLoadTime_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace engine
