#pragma once

#include <exception>

namespace engine::script::detail {

// Thrown by the checks of Stack: the value at `index` is not what the native side takes.
// Turned into a worded Lua error at the boundary, where the member and the argument
// numbering are known.
// `outOfRange`: the kind was right but the value is not in the target's domain, so the
// message shows the value itself.
struct ArgumentError : std::exception {
    ArgumentError(int index, const char* expected, bool outOfRange = false)
        : index(index), expected(expected), outOfRange(outOfRange) {}
    const char* what() const noexcept override { return "bad argument"; }
    int index;
    const char* expected;
    bool outOfRange;
};

// A use of an engine object after its destruction.
struct DestroyedError : std::exception {
    explicit DestroyedError(const char* className) : className(className) {}
    const char* what() const noexcept override { return "destroyed object"; }
    const char* className;
};

}  // namespace engine::script::detail
