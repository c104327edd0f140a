#pragma once

#include <vector>

#include "engine/script/ScriptError.h"
#include "engine/script/ScriptRef.h"
#include "engine/script/ScriptValue.h"

namespace engine::script {

namespace detail {
struct CallFrame;
}

// A reference, held by native code, to a Lua function. Set only while present, not
// released and its state alive. Calls are protected; a Lua error comes back as
// ScriptError with message and traceback. The call templates are defined in
// ScriptCall.h: code that calls includes it, code that only keeps a function does not.
class ScriptFunction {
public:
    ScriptFunction() = default;
    // The function at `index`; empty for nil. Throws ScriptError for other values.
    static ScriptFunction fromStack(lua_State* L, int index);

    bool isSet() const { return ref_.valid(); }
    explicit operator bool() const { return isSet(); }
    void release() { ref_.release(); }

    // Calls with native arguments and converts the first result to R (void: none kept).
    template <class R = void, class... A>
    R call(const A&... args) const;
    // Calls and returns every result.
    template <class... A>
    std::vector<ScriptValue> callAll(const A&... args) const;
    std::vector<ScriptValue> callValues(const std::vector<ScriptValue>& args) const;

    void push(lua_State* L) const { ref_.push(L); }
    const ScriptRef& ref() const { return ref_; }
    bool operator==(const ScriptFunction& other) const;

private:
    static std::vector<ScriptValue> collectResults(const detail::CallFrame& frame);

    friend class ScriptValue;
    ScriptRef ref_;
};

}  // namespace engine::script
