#include "engine/core/Time.h"

#include <algorithm>

namespace engine {

Time::Time(std::unique_ptr<Clock> clock) : clock_(std::move(clock)) {
    lastReal_ = clock_->now();
}

void Time::beginFrame(double frameStep) {
    clock_->beginFrame(frameStep);
    double real = clock_->now();
    double delta = std::min(real - lastReal_, static_cast<double>(maximumDeltaTime_));
    lastReal_ = real;
    delta = std::max(delta, 0.0);
    deltaTime_ = static_cast<float>(delta);
    time_ += delta;  // summed in double so that long runs keep their precision
    ++frameCount_;
}

bool Time::beginFixedStep() {
    // A small tolerance keeps float steps (0.02 is not exact) from dropping a step.
    if (fixedTime_ + fixedDeltaTime_ > time_ + 1e-9) return false;
    fixedTime_ += fixedDeltaTime_;
    inFixedStep_ = true;
    return true;
}

}  // namespace engine
