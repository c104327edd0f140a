/*
 * Gives scripts a named class for each callback signature listed here, with New to wrap a function
 * and a call operator to run it.
 */
#include "engine/script/Callbacks.h"

namespace engine::script::detail {

void registerCallbackClasses(ScriptState& state) {
    // Each signature is a C++ type of its own, so it must match the callback alias exactly.
    registerCallbackType<void()>(state, "Engine.Callback");
    registerCallbackType<void(float)>(state, "Engine.CallbackFloat");
    registerCallbackType<void(int)>(state, "Engine.CallbackInt");
    registerCallbackType<void(bool)>(state, "Engine.CallbackBool");
    registerCallbackType<void(const std::string&)>(state, "Engine.CallbackText");
    registerCallbackType<void(const std::string&, const std::string&)>(state, "Engine.CallbackTextPair");
    registerCallbackType<void(Bytes)>(state, "Engine.CallbackBytes");
}

}  // namespace engine::script::detail
