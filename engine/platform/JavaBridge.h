#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class Engine;

// The host activity as native code reaches it through the Java bridge on Android:
// the object that answers the game's numbered SDK calls.
class HostActivity {
public:
    virtual ~HostActivity() = default;
    // The Java method gameToAndroid(int, String): its string result, or nothing
    // when the Java side returns none.
    virtual std::optional<std::string> gameToAndroid(int code, const std::string& data) = 0;
};

// The engine's Java player class: its static current-activity field, and the way the
// Java side talks back to the game, a named message for a scene object. The host (a
// test, the player) installs the activity and attaches the engine it runs.
class JavaPlayerClass {
public:
    static std::shared_ptr<HostActivity> currentActivity();
    static void setCurrentActivity(std::shared_ptr<HostActivity> activity);

    // Any thread. Hands the message `method` with `text` for the active scene object named
    // `objectName` to the attached engine's main thread, where it is sent in the next frame
    // (GameObject::sendMessage); an object that is missing then, or has no receiver, is
    // reported in the engine log. Answers an SDK call asynchronously, as the Java side does.
    // False, and nothing is sent, while no engine is attached.
    static bool sendMessage(const std::string& objectName, const std::string& method,
                            const std::string& text);

    // Attaches `engine` while it lives; the engine must outlive it. The latest attachment
    // wins, and its end detaches its engine only if that is still the attached one.
    class Attachment {
    public:
        explicit Attachment(Engine& engine);
        ~Attachment();
        Attachment(const Attachment&) = delete;
        Attachment& operator=(const Attachment&) = delete;

    private:
        Engine* engine_;
    };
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
