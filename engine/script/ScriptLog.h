#pragma once

#include <string_view>

namespace engine::script {

enum class ScriptLogLevel { Info, Warning, Error };

// Every line the binding layer logs passes here: the current engine's log, or stderr
// when no engine runs (tools, early start-up).
void scriptLog(ScriptLogLevel level, std::string_view line);

}  // namespace engine::script
