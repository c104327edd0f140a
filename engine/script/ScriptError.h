#pragma once

#include <stdexcept>
#include <string>

namespace engine::script {

// A failure of a script chunk or call, or a value that does not fit what native code
// expected. Carries the Lua message and, when Lua code was running, its traceback.
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(std::string message, std::string traceback = {})
        : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
          message_(std::move(message)),
          traceback_(std::move(traceback)) {}

    const std::string& message() const { return message_; }
    const std::string& traceback() const { return traceback_; }

private:
    std::string message_;
    std::string traceback_;
};

}  // namespace engine::script
