#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/platform/JavaBridge.h"

namespace LuaFramework {

class LuaManager;

// The bridge to the platform SDK: numbered calls with one text argument and a text
// answer; later answers come back as a small JSON text for the script function
// callToGame. On Android the calls go to the host activity through the Java bridge;
// everywhere else to a fixed table of test answers (winCall).
class SDKManager : public engine::Behaviour {
public:
    // The two parts of a callback; nothing uses it.
    struct CallbackData {
        int code = 0;
        std::any data;
    };

    // What the desktop substitute answers to one call: the returned text and, for some codes,
    // one callback (code and data).
    struct SubstituteAnswer {
        std::string answer;
        std::optional<std::pair<int, std::string>> callback;
    };

    // The SDK side reaches callToGame by its name, as a message to this object.
    SDKManager();
    const char* typeName() const override { return "SDKManager"; }

    bool _showLog = true;
    std::optional<engine::JavaPlayerClass> androidJc;
    std::shared_ptr<engine::HostActivity> androidJo;
    engine::Ref<LuaManager> lua;

    // Synchronous. Absent when the Java side returns nothing or there is no activity.
    std::optional<std::string> ucall(int code, const std::string& data);
    // The substitute's table; its callbacks are delivered before it returns.
    std::string winCall(int code, const std::string& data);
    static SubstituteAnswer substitute(int code, const std::string& data);
    void callback(int code, const std::string& data);
    // Delivers one callback text to the scripts; dropped (after its log line) while
    // this object has no script runtime manager.
    void callToGame(const std::string& data);
    void showLogEnable(bool enable) { _showLog = enable; }
    void log(const std::string& content);

    // {"code":"<code>","data":"<data as JSON string content>"}
    static std::string callbackText(int code, const std::string& data);

protected:
    void awake() override;
    void onDestroy() override { lua.reset(); }
};

}  // namespace LuaFramework
