#pragma once

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Time;
class Log;

// Runs the routines and the delayed method calls of all behaviours.
class Scheduler {
public:
    Scheduler(Time& time, Log& log);
    ~Scheduler();

    RoutineId start(Behaviour& owner, Routine routine);
    void stop(RoutineId id);
    void stopAll(const Behaviour& owner);
    size_t routineCount() const { return routines_.size(); }

    void invoke(Behaviour& owner, const std::string& name, double delay, double repeatRate);
    void cancelInvoke(const Behaviour& owner, const std::string* name);
    bool isInvoking(const Behaviour& owner, const std::string& name) const;

    // Frame loop phases.
    void resumeFrameRoutines();
    void runInvokes();
    void resumeEndOfFrameRoutines();
    // Drops everything, without resuming.
    void clear();

private:
    struct Entry {
        RoutineId id;
        Ref<Behaviour> owner;
        Routine::Handle handle;
        int64_t resumeFrame = 0;  // for NextFrame / Frames
        double resumeAt = 0;      // for Seconds / RealSeconds
        bool stopped = false;
    };
    struct Invocation {
        Ref<Behaviour> owner;
        std::string name;
        double due;
        double repeatRate;  // <= 0: once
        bool cancelled = false;
    };

    // Runs a routine until its next wait; false when it has finished.
    bool resume(Entry& entry);
    void arm(Entry& entry);
    bool ownerRuns(const Entry& entry) const;
    void compact();

    Time& time_;
    Log& log_;
    RoutineId nextId_ = 1;
    std::vector<Entry> routines_;
    std::vector<Entry> started_;  // started while a phase iterates
    std::vector<Invocation> invocations_;
    int iterating_ = 0;
    bool inEndOfFrame_ = false;
};

}  // namespace engine
