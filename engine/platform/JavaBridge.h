#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

// The host activity as native code reaches it through the Java bridge on Android:
// the object that answers the game's numbered SDK calls.
class HostActivity {
public:
    virtual ~HostActivity() = default;
    // The Java method gameToAndroid(int, String): its string result, or nothing
    // when the Java side returns none.
    virtual std::optional<std::string> gameToAndroid(int code, const std::string& data) = 0;
};

// The engine's Java player class and its static current-activity field. The host
// (a test, the player) installs the activity; without one there is none.
class JavaPlayerClass {
public:
    static std::shared_ptr<HostActivity> currentActivity();
    static void setCurrentActivity(std::shared_ptr<HostActivity> activity);
};

// An activity whose answers come from a function, for hosts that route the calls
// somewhere of their own.
class FunctionActivity : public HostActivity {
public:
    using Answer = std::function<std::optional<std::string>(int, const std::string&)>;
    explicit FunctionActivity(Answer answer) : answer_(std::move(answer)) {}
    std::optional<std::string> gameToAndroid(int code, const std::string& data) override {
        return answer_ ? answer_(code, data) : std::nullopt;
    }

private:
    Answer answer_;
};

}  // namespace engine
