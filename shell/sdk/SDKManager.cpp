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
    if (engine::Engine::current().application().platform() != engine::PlatformKind::Android) return;
    androidJc.emplace();
    androidJo = engine::JavaPlayerClass::currentActivity();
}

std::optional<std::string> SDKManager::ucall(int code, const std::string& data) {
    if (engine::Engine::current().application().platform() != engine::PlatformKind::Android) {
        return winCall(code, data);
    }
    if (!androidJo) return std::nullopt;
    return androidJo->gameToAndroid(code, data);
}

std::string SDKManager::winCall(int code, const std::string& data) {
    switch (code) {
        case 1:
            callback(1, "test");
            return data;
        case 2:
            return "Vardenholm";
        case 4:
            return "1.0.0";
        case 5:
            return "99999999";
        case 9:
            return "iphoneXX";
        case 10:
            return "00:00:00:00:00:00";
        case 201:
            callback(201, data + "," + data);
            return "";
        case 2000:
            callback(2000, "true");
            return "";
        case 2001:
            callback(2001, "testLoginSdkParam");
            return "";
        case 2009:
            return "ml";
        default:
            return "";
    }
}

std::string SDKManager::callbackText(int code, const std::string& data) {
    std::string text = "{\"code\":\"" + std::to_string(code) + "\",\"data\":\"";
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
    if (!lua) lua = getComponent<LuaManager>();
    if (LuaManager* manager = lua.get()) manager->Call("callToGame", data);
}

void SDKManager::log(const std::string& content) {
    if (_showLog) Util::Log(content);
}

}  // namespace LuaFramework
