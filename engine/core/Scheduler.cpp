/*
 * Runs coroutines and delayed method calls on behalf of behaviours. start() runs a routine up to
 * its first wait, arm() turns that wait into a frame number or a time, and the phase methods
 * resume what is due and arm it again. While routines are being run, stopping one only sets a flag
 * and new ones gather in started_; compact() then merges the lists and destroys the stopped
 * handles. Delayed calls live in a list of their own and are likewise flagged first and erased
 * later.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {

Scheduler::Scheduler(Time& time, Log& log) : time_(time), log_(log) {}

Scheduler::~Scheduler() {
    clear();
}

// Returns 0 for an empty routine and for one that finished or failed before its first wait; ids
// begin at 1, so 0 is never a real one.
RoutineId Scheduler::start(Behaviour& owner, Routine routine) {
    Entry entry{nextId_++, Ref<Behaviour>(&owner), routine.release()};
    if (!entry.handle) return 0;
    RoutineId id = entry.id;
    // Keeps a start or stop made inside this first run from compacting the lists, which an outer
    // phase may be walking.
    ++iterating_;
    bool running = resume(entry);
    --iterating_;
    if (running) {
        arm(entry);
        started_.push_back(std::move(entry));
    } else {
        entry.handle.destroy();
    }
    if (iterating_ == 0) compact();
    return running ? id : 0;
}

// Only flags the entry, since a routine may stop itself and a coroutine must not be destroyed
// while it runs.
void Scheduler::stop(RoutineId id) {
    for (auto* list : {&routines_, &started_}) {
        for (auto& e : *list) {
            if (e.id == id) e.stopped = true;
        }
    }
    if (iterating_ == 0) compact();
}

// Entries whose owner is gone are stopped along with the owner's own.
void Scheduler::stopAll(const Behaviour& owner) {
    for (auto* list : {&routines_, &started_}) {
        for (auto& e : *list) {
            if (e.owner.get() == &owner || !e.owner) e.stopped = true;
        }
    }
    if (iterating_ == 0) compact();
}

bool Scheduler::resume(Entry& entry) {
    Behaviour* owner = entry.owner.get();
    if (!owner || !owner->gameObject()) return false;
    // The routine may destroy its owner at once; the owner's memory outlives this call.
    World::CallScope scope(owner->gameObject()->world());
    auto& promise = entry.handle.promise();
    // Forgets the old wait; if the body suspends without setting a new one, the kind stays None,
    // which arm() treats as the next frame.
    promise.wait = {};
    // The coroutine keeps what its body throws; rethrown here, it meets the one guard.
    bool ok = guardedCall(log_, "routine failed", [&] {
        entry.handle.resume();
        if (promise.error) std::rethrow_exception(std::exchange(promise.error, nullptr));
    });
    // The coroutine also suspends at its end, so its handle is still valid for done() and has to
    // be destroyed by the scheduler.
    return ok && !entry.handle.done();
}

void Scheduler::arm(Entry& entry) {
    const auto& wait = entry.handle.promise().wait;
    switch (wait.kind) {
        case RoutineWait::Kind::None:
        case RoutineWait::Kind::NextFrame:
            entry.resumeFrame = time_.frameCount() + 1;
            break;
        case RoutineWait::Kind::Frames:
            // In frame 10, a count of 3 resumes in frame 13, and a count of 0 or less in frame 11.
            entry.resumeFrame = time_.frameCount() + std::max<int64_t>(wait.frames, 1);
            break;
        case RoutineWait::Kind::EndOfFrame:
            // A wait made inside the end-of-frame phase means the next frame's end.
            entry.resumeFrame = time_.frameCount() + (inEndOfFrame_ ? 1 : 0);
            break;
        case RoutineWait::Kind::Seconds:
            entry.resumeAt = time_.time() + wait.seconds;
            break;
        case RoutineWait::Kind::RealSeconds:
            entry.resumeAt = time_.realtimeSinceStartup() + wait.seconds;
            break;
        case RoutineWait::Kind::Until:
            break;
    }
}

// Tests the object's activity, not whether the behaviour is enabled. Callers stop the routine on
// false, so it does not continue when the object becomes active again.
bool Scheduler::ownerRuns(const Entry& entry) const {
    Behaviour* owner = entry.owner.get();
    return owner && owner->gameObject() && owner->gameObject()->activeInHierarchy();
}

void Scheduler::resumeFrameRoutines() {
    ++iterating_;
    for (size_t i = 0; i < routines_.size(); ++i) {
        Entry& entry = routines_[i];
        if (entry.stopped) continue;
        // Checked before the wait, so an inactive owner ends even a routine that is not due yet.
        if (!ownerRuns(entry)) {
            entry.stopped = true;
            continue;
        }
        auto& wait = entry.handle.promise().wait;
        bool ready = false;
        switch (wait.kind) {
            case RoutineWait::Kind::None:
            case RoutineWait::Kind::NextFrame:
            case RoutineWait::Kind::Frames:
                ready = time_.frameCount() >= entry.resumeFrame;
                break;
            case RoutineWait::Kind::Seconds:
                ready = time_.time() >= entry.resumeAt;
                break;
            case RoutineWait::Kind::RealSeconds:
                ready = time_.realtimeSinceStartup() >= entry.resumeAt;
                break;
            case RoutineWait::Kind::Until: {
                // An empty condition counts as true; one that throws ends the routine.
                auto check = [&] { ready = !wait.until || wait.until(); };
                if (!guardedCall(log_, "routine condition failed", check)) {
                    entry.stopped = true;
                    continue;
                }
                break;
            }
            // Never ready here: these waits belong to resumeEndOfFrameRoutines().
            case RoutineWait::Kind::EndOfFrame:
                break;
        }
        if (!ready) continue;
        // resume() may start routines; they land in started_, so `entry` stays valid.
        if (resume(entry)) {
            arm(entry);
        } else {
            entry.stopped = true;
        }
    }
    --iterating_;
    compact();
}

void Scheduler::resumeEndOfFrameRoutines() {
    ++iterating_;
    inEndOfFrame_ = true;
    // Routines that began this frame and wait for its end are due as well.
    for (auto& e : started_) routines_.push_back(std::move(e));
    started_.clear();
    for (size_t i = 0; i < routines_.size(); ++i) {
        Entry& entry = routines_[i];
        if (entry.stopped || entry.handle.promise().wait.kind != RoutineWait::Kind::EndOfFrame) continue;
        // A wait armed during this phase in frame 10 carries frame 11 and is passed over until
        // then.
        if (time_.frameCount() < entry.resumeFrame) continue;
        if (!ownerRuns(entry)) {
            entry.stopped = true;
            continue;
        }
        if (resume(entry)) {
            arm(entry);
        } else {
            entry.stopped = true;
        }
    }
    inEndOfFrame_ = false;
    --iterating_;
    compact();
}

// Must not run while a phase walks routines_, hence the iterating_ checks in the callers. An Entry
// does not destroy its handle by itself, so entries can be moved and dropped freely, and the
// destroy() here is what frees a stopped coroutine.
void Scheduler::compact() {
    for (auto& e : started_) routines_.push_back(std::move(e));
    started_.clear();
    // In place and in order, without the temporary buffer of a stable partition.
    size_t out = 0;
    // For A, B (stopped), C: A stays in slot 0, B's handle is destroyed, C moves to slot 1, and
    // the erase cuts from slot 2.
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].stopped) {
            routines_[i].handle.destroy();
        } else {
            if (out != i) routines_[out] = std::move(routines_[i]);
            ++out;
        }
    }
    routines_.erase(routines_.begin() + static_cast<std::ptrdiff_t>(out), routines_.end());
}

// A negative delay counts as zero. Even then the call waits for a runInvokes() pass, and repeated
// requests for one name are kept side by side.
void Scheduler::invoke(Behaviour& owner, const std::string& name, double delay, double repeatRate) {
    invocations_.push_back({Ref<Behaviour>(&owner), name, time_.time() + std::max(delay, 0.0), repeatRate});
}

// A null name cancels all of the owner's calls. They are only flagged, because runInvokes() may be
// walking the list by index.
void Scheduler::cancelInvoke(const Behaviour& owner, const std::string* name) {
    for (auto& inv : invocations_) {
        if (inv.owner.get() == &owner && (!name || inv.name == *name)) inv.cancelled = true;
    }
}

bool Scheduler::isInvoking(const Behaviour& owner, const std::string& name) const {
    return std::any_of(invocations_.begin(), invocations_.end(), [&](const Invocation& inv) {
        return !inv.cancelled && inv.owner.get() == &owner && inv.name == name;
    });
}

void Scheduler::runInvokes() {
    // Calls added during this pass lie beyond the count and wait for the next one.
    const size_t count = invocations_.size();
    for (size_t i = 0; i < count; ++i) {
        if (invocations_[i].cancelled || invocations_[i].due > time_.time()) continue;
        Behaviour* owner = invocations_[i].owner.get();
        std::string name = invocations_[i].name;  // the call may grow the list
        // Settled before the call, so the method can cancel its own repetition. The next time
        // counts from the due time, not from now: due at 1.0 with a rate of 0.5 and run at 1.2, it
        // is next due at 1.5. A late call runs once per pass until it has caught up.
        if (invocations_[i].repeatRate > 0) {
            invocations_[i].due += invocations_[i].repeatRate;
        } else {
            invocations_[i].cancelled = true;
        }
        if (!owner || !owner->gameObject()) {
            invocations_[i].cancelled = true;
            continue;
        }
        // The call may destroy its owner at once; the owner's memory outlives this call.
        World::CallScope scope(owner->gameObject()->world());
        // Stays true when the method throws, so a failure is not also reported as a missing
        // method.
        bool found = true;
        auto where = [&] {
            const std::string& object = owner->gameObject()->name();
            return std::string(owner->typeName()) + "." + name + " on \"" + object + "\"";
        };
        guardedCall(log_, where, [&] { found = owner->callMethod(name); });
        if (!found) {
            log_.warning("Trying to invoke method " + std::string(owner->typeName()) + "." + name +
                         ", which does not exist");
        }
    }
    std::erase_if(invocations_, [](const Invocation& inv) { return inv.cancelled || !inv.owner; });
}

// Destroying a suspended coroutine runs the destructors of its live locals, but no more of its
// body.
void Scheduler::clear() {
    for (auto* list : {&routines_, &started_}) {
        for (auto& e : *list) e.handle.destroy();
        list->clear();
    }
    invocations_.clear();
}

}  // namespace engine
