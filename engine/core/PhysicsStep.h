#pragma once

namespace engine {

// What simulates contacts. The frame loop calls simulate() once per physics step, after the
// behaviours' fixed-step calls, with the step's length in seconds.
class PhysicsStep {
public:
    virtual ~PhysicsStep() = default;
    virtual void simulate(float step) = 0;
};

}  // namespace engine
