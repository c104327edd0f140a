#include "engine/script/ScriptLog.h"

#include <cstdio>

#include "engine/core/Engine.h"

namespace engine::script {

void scriptLog(ScriptLogLevel level, std::string_view line) {
    if (Engine* engine = Engine::currentOrNull()) {
        switch (level) {
            case ScriptLogLevel::Info: engine->log().log(line); return;
            case ScriptLogLevel::Warning: engine->log().warning(line); return;
            case ScriptLogLevel::Error: engine->log().error(line); return;
        }
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace engine::script
