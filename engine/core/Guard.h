#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

class Log;

// Writes "<where>: <what>" as one exception line; never throws.
void reportGuardedFailure(Log& log, std::string_view where, std::string_view what) noexcept;

// The one way the engine calls code that is not its own: behaviours, delayed calls, routines,
// scene builders, renderers, main-thread tasks and thread bodies. Whatever the call throws is
// reported as one line in the engine log and the caller goes on with the rest of its work.
// `where` names the call for that line: a string, or a function making one, which runs only on
// failure so that the normal path builds no text. Returns false when the call threw.
template <class Where, class Call>
bool guardedCall(Log& log, Where&& where, Call&& call) noexcept {
    auto report = [&](std::string_view what) noexcept {
        if constexpr (std::is_invocable_v<Where&>) {
            std::string text;
            try {
                text = where();
            } catch (...) {
                text = "a call";
            }
            reportGuardedFailure(log, text, what);
        } else {
            reportGuardedFailure(log, std::string_view(where), what);
        }
    };
    try {
        std::forward<Call>(call)();
        return true;
    } catch (const std::exception& e) {
        report(e.what());
    } catch (...) {
        report("unknown exception");
    }
    return false;
}

}  // namespace engine
