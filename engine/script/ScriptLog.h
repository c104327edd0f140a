#pragma once

#include <string_view>

namespace engine::script {

enum class ScriptLogLevel { Info, Warning, Error };

// Every line the binding layer logs passes here: the current engine's log, or stderr
// when no engine runs (tools, early start-up).
// A traceback, when given, travels as the log entry's stack trace.
void scriptLog(ScriptLogLevel level, std::string_view line, std::string_view traceback = {});

}  // namespace engine::script
