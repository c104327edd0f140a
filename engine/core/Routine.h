#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

using RoutineId = uint64_t;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, NextFrame, EndOfFrame, Frames, Seconds, RealSeconds, Until };
    Kind kind = Kind::None;
    int64_t frames = 0;
    double seconds = 0;
    std::function<bool()> until;
};

// A multi-frame routine written as a C++20 coroutine:
//
//     Routine Driver::capture() {
//         co_await engine::endOfFrame();
//         ...
//     }
//
// Started by Behaviour::startRoutine(), which owns it from then on.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : handle_(handle) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    Handle handle_;
};

// The awaitable of every wait.
struct RoutineAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) { handle.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};

inline RoutineAwaiter waitFor(RoutineWait::Kind kind, int64_t frames = 0, double seconds = 0,
                              std::function<bool()> until = {}) {
    RoutineWait w;
    w.kind = kind;
    w.frames = frames;
    w.seconds = seconds;
    w.until = std::move(until);
    return {std::move(w)};
}

// Resumes in the next frame, after the frame calls.
inline RoutineAwaiter nextFrame() {
    return waitFor(RoutineWait::Kind::NextFrame);
}
// Resumes after this frame's rendering and GUI pass.
inline RoutineAwaiter endOfFrame() {
    return waitFor(RoutineWait::Kind::EndOfFrame);
}
// Resumes `count` frames later (1 is the same as nextFrame()).
inline RoutineAwaiter frames(int64_t count) {
    return waitFor(RoutineWait::Kind::Frames, count);
}
// Resumes once `s` seconds of game time have passed.
inline RoutineAwaiter seconds(double s) {
    return waitFor(RoutineWait::Kind::Seconds, 0, s);
}
// Resumes once `s` seconds of real time have passed.
inline RoutineAwaiter realSeconds(double s) {
    return waitFor(RoutineWait::Kind::RealSeconds, 0, s);
}
// Resumes in the first frame in which `condition` is true (checked once per frame).
inline RoutineAwaiter until(std::function<bool()> condition) {
    return waitFor(RoutineWait::Kind::Until, 0, 0, std::move(condition));
}

}  // namespace engine
