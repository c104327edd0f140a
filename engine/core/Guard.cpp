#include "engine/core/Guard.h"

#include "engine/core/Log.h"

namespace engine {

void reportGuardedFailure(Log& log, std::string_view where, std::string_view what) noexcept {
    try {
        std::string line;
        line.reserve(where.size() + what.size() + 2);
        line.append(where).append(": ").append(what);
        log.exception(line);
    } catch (...) {
        // Out of memory while reporting: the failure stays unreported rather than escaping.
    }
}

}  // namespace engine
