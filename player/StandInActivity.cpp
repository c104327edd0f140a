/*
 * Passes a numbered call to the SDK bridge's substitute and returns its direct answer, after
 * sending on the callback if there is one.
 */
#include "player/StandInActivity.h"

#include "shell/sdk/SDKManager.h"

namespace player {

std::optional<std::string> StandInActivity::gameToAndroid(int code, const std::string& data) {
    LuaFramework::SDKManager::SubstituteAnswer answer = LuaFramework::SDKManager::substitute(code, data);
    // Without a callback no message is sent; the direct answer is returned either way.
    if (answer.callback) {
        const auto& [callbackCode, callbackData] = *answer.callback;
        engine::JavaPlayerClass::sendMessage(
            "Driver", "callToGame", LuaFramework::SDKManager::callbackText(callbackCode, callbackData));
    }
    return answer.answer;
}

}  // namespace player
