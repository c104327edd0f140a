/*
 * Sends a line to the current engine's log under the matching log type, with the traceback as a
 * separate argument, or prints both to stderr when there is no engine.
 */
#include "engine/script/ScriptLog.h"

#include <cstdio>

#include "engine/core/Engine.h"

namespace engine::script {

void scriptLog(ScriptLogLevel level, std::string_view line, std::string_view traceback) {
    if (Engine* engine = Engine::currentOrNull()) {
        switch (level) {
            case ScriptLogLevel::Info:
                engine->log().write(LogType::Log, line, traceback);
                return;
            case ScriptLogLevel::Warning:
                engine->log().write(LogType::Warning, line, traceback);
                return;
            case ScriptLogLevel::Error:
                engine->log().write(LogType::Error, line, traceback);
                return;
        }
    }
    // A string_view need not end in a zero byte, so its length is passed as the precision.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    if (!traceback.empty())
        std::fprintf(stderr, "%.*s\n", static_cast<int>(traceback.size()), traceback.data());
}

}  // namespace engine::script
