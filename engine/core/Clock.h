#pragma once

#include <chrono>

namespace engine {

// Source of real time, in seconds since the clock was made.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    // Called once before every frame; a manual clock steps here.
    virtual void beginFrame(double /*frameStep*/) {}
    virtual bool isManual() const { return false; }
};

class RealClock : public Clock {
public:
    double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Advances by exactly one frame step per frame, so waits and samples are
// reproducible without sleeping.
class ManualClock : public Clock {
public:
    double now() const override { return now_; }
    void beginFrame(double frameStep) override { now_ += frameStep; }
    void advance(double seconds) { now_ += seconds; }
    bool isManual() const override { return true; }

private:
    double now_ = 0;
};

}  // namespace engine
