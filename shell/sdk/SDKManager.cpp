/*
 * Carries requests from scripts to the platform and messages from the platform back to scripts. On
 * Android a request goes to the current activity, which awake must have fetched first; elsewhere
 * it is answered from a fixed table, which may also trigger a callback. Such callbacks are packed
 * as JSON text and take the same last step as messages sent to the component by name: callToGame
 * logs the text and passes it to the Lua manager.
 */
#include "shell/sdk/SDKManager.h"

#include "engine/core/Engine.h"
#include "shell/boot/Util.h"
#include "shell/script/LuaManager.h"

namespace LuaFramework {

namespace {

// The content of a JSON string: quotes, reverse solidi and control characters
// escaped, every other byte as it is.
void appendJsonContent(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    for (char c : text) {
        // char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and pass the
        // test for control characters below. As unsigned it is 195 and is copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
}

}  // namespace

void SDKManager::awake() {
    // On other platforms both Java members stay empty, and ucall does not touch them there.
    if (engine::Engine::current().application().platform() != engine::PlatformKind::Android) return;
    androidJc.emplace();
    androidJo = engine::JavaPlayerClass::currentActivity();
}

std::optional<std::string> SDKManager::ucall(int code, const std::string& data) {
    if (engine::Engine::current().application().platform() != engine::PlatformKind::Android) {
        return winCall(code, data);
    }
    // Reached on Android when no activity is held, for example before awake has run. The empty
    // result differs from an empty string, which is a real answer.
    if (!androidJo) return std::nullopt;
    return androidJo->gameToAndroid(code, data);
}

SDKManager::SDKManager() {
    // Defined in the constructor, so the message is known before awake runs. The handler captures
    // this and is therefore bound to the component's lifetime.
    defineMessage("callToGame", [this](const std::string& data) { callToGame(data); });
}

SDKManager::SubstituteAnswer SDKManager::substitute(int code, const std::string& data) {
    // Each result holds the direct answer and, for some codes, a callback to send as well. Code 1
    // does both: it returns the data and calls back with "test". Code 201 answers with an empty
    // string and calls back with the data doubled, so "ab" arrives as "ab,ab". An unlisted code
    // gives an empty answer and no callback.
    switch (code) {
        case 1:
            return {data, {{1, "test"}}};
        case 2:
            return {"Vardenholm", {}};
        case 4:
            return {"1.0.0", {}};
        case 5:
            return {"99999999", {}};
        case 9:
            return {"iphoneXX", {}};
        case 10:
            return {"00:00:00:00:00:00", {}};
        case 201:
            return {"", {{201, data + "," + data}}};
        case 2000:
            return {"", {{2000, "true"}}};
        case 2001:
            return {"", {{2001, "testLoginSdkParam"}}};
        case 2009:
            return {"ml", {}};
        default:
            return {"", {}};
    }
}

std::string SDKManager::winCall(int code, const std::string& data) {
    SubstituteAnswer answer = substitute(code, data);
    // The callback runs before the answer is returned, so the script's callToGame is entered while
    // its own ucall is still in progress.
    if (answer.callback) callback(answer.callback->first, answer.callback->second);
    // A member of a local object is not moved implicitly on return, hence the explicit move.
    return std::move(answer.answer);
}

std::string SDKManager::callbackText(int code, const std::string& data) {
    // The code is written as a JSON string, not a number: code 7 with data a"b gives
    // {"code":"7","data":"a\"b"}.
    std::string text = "{\"code\":\"" + std::to_string(code) + "\",\"data\":\"";
    // Room for the data and the two closing characters. Escapes can make the text longer, in which
    // case the string simply grows.
    text.reserve(text.size() + data.size() + 2);
    appendJsonContent(text, data);
    text += "\"}";
    return text;
}

void SDKManager::callback(int code, const std::string& data) {
    callToGame(callbackText(code, data));
}

void SDKManager::callToGame(const std::string& data) {
    Util::Log("callToGame:" + data);
    // The manager is looked up on first need and kept; while none is found, each further message
    // tries again. With no manager the message is logged and goes no further.
    if (!lua) lua = getComponent<LuaManager>();
    if (LuaManager* manager = lua.get()) manager->Call("callToGame", data);
}

void SDKManager::log(const std::string& content) {
    // The flag governs only messages sent through this method; callToGame calls Util::Log directly
    // and does not consult it.
    if (_showLog) Util::Log(content);
}

}  // namespace LuaFramework
