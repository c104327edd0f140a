/*
 * Checks both directions of traffic between native code and the Java player class: calls that go
 * out through the installed activity, and messages that come in for a component, addressed by
 * object name and message name. sendMessage returns false while no engine is attached; otherwise
 * delivery waits for the attached engine's step, so the tests send, step, and then read what the
 * listener recorded. Activity and attachment are both reached through static calls, so a test has
 * to leave them empty for the next one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/JavaBridge.h"

namespace engine {
namespace {

TEST(JavaBridge, CallsReachTheInstalledActivityOnly) {
    EXPECT_EQ(JavaPlayerClass::currentActivity(), nullptr);
    auto activity = std::make_shared<FunctionActivity>(
        [](int code, const std::string& data) -> std::optional<std::string> {
            // Code 0 plays the call without an answer, and other codes echo their arguments, so
            // code 4 with empty data gives "4:".
            if (code == 0) return std::nullopt;
            return std::to_string(code) + ":" + data;
        });
    JavaPlayerClass::setCurrentActivity(activity);
    ASSERT_EQ(JavaPlayerClass::currentActivity(), activity);
    EXPECT_EQ(JavaPlayerClass::currentActivity()->gameToAndroid(4, ""), "4:");
    EXPECT_EQ(JavaPlayerClass::currentActivity()->gameToAndroid(0, "x"), std::nullopt);
    JavaPlayerClass::setCurrentActivity(nullptr);
    EXPECT_EQ(JavaPlayerClass::currentActivity(), nullptr);
}

// Records the texts of its one message.
class Listener : public Behaviour {
public:
    Listener() {
        defineMessage("answer", [this](const std::string& text) { texts.push_back(text); });
    }
    std::vector<std::string> texts;
};

class JavaPlayerMessages : public ::testing::Test {
protected:
    JavaPlayerMessages() {
        engine.log().subscribe([this](const std::string& m, const std::string&, LogType t) {
            if (t == LogType::Warning) warnings.push_back(m);
        });
        listener = engine.world().create("Bridge")->addComponent<Listener>();
    }
    // warnings is declared after engine and so is destroyed before it. Shutting down here lets a
    // line logged during shutdown still find the vector alive.
    ~JavaPlayerMessages() override { engine.shutdown(); }

    Engine engine{EngineOptions::manual(1)};
    Listener* listener = nullptr;
    std::vector<std::string> warnings;
};

TEST_F(JavaPlayerMessages, MessagesFromAnyThreadArriveInTheNextFrameInOrder) {
    JavaPlayerClass::Attachment attached(engine);
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([t] {
            for (int i = 0; i < 25; ++i) {
                EXPECT_TRUE(JavaPlayerClass::sendMessage("Bridge", "answer",
                                                         std::to_string(t) + ":" + std::to_string(i)));
            }
        });
    }
    for (auto& s : senders) s.join();
    // The senders are joined, so all 100 messages have been handed over by now and an empty list
    // can't be a matter of timing.
    EXPECT_TRUE(listener->texts.empty()) << "nothing is sent outside the frame";
    engine.step();
    ASSERT_EQ(listener->texts.size(), 100u);
    // Each sender's messages keep their order.
    std::vector<int> next(4, 0);
    for (const std::string& text : listener->texts) {
        // A text such as "2:17" gives sender 2 and rest "17"; substr(2) relies on sender numbers
        // of one digit. How the four senders interleave is left open.
        int t = text[0] - '0';
        EXPECT_EQ(text.substr(2), std::to_string(next[t]++));
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(JavaPlayerMessages, MessagesWithoutAnAddresseeAreDroppedWithOneLineEach) {
    JavaPlayerClass::Attachment attached(engine);
    engine.world().create("Deaf");
    // Each message fails at a later stage: no object of that name, an object without a receiver, a
    // receiver that doesn't define the message.
    JavaPlayerClass::sendMessage("Nobody", "answer", "a");
    JavaPlayerClass::sendMessage("Deaf", "answer", "b");
    JavaPlayerClass::sendMessage("Bridge", "question", "c");
    engine.step();
    EXPECT_TRUE(listener->texts.empty());
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("no active object"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("nothing on it receives it"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("question"), std::string::npos) << warnings[2];
}

TEST_F(JavaPlayerMessages, OnlyAnAttachedEngineReceivesAndALaterAttachmentWins) {
    EXPECT_FALSE(JavaPlayerClass::sendMessage("Bridge", "answer", "before"));
    {
        JavaPlayerClass::Attachment first(engine);
        Engine other(EngineOptions::manual(1));
        auto* otherListener = other.world().create("Bridge")->addComponent<Listener>();
        {
            JavaPlayerClass::Attachment second(other);
            EXPECT_TRUE(JavaPlayerClass::sendMessage("Bridge", "answer", "to the other"));
            other.step();
            EXPECT_EQ(otherListener->texts, (std::vector<std::string>{"to the other"}));
        }
        // first is still in scope here, yet the end of second doesn't hand the attachment back to
        // it.
        EXPECT_FALSE(JavaPlayerClass::sendMessage("Bridge", "answer", "detached"))
            << "the second's end detached";
        other.shutdown();
    }
    EXPECT_FALSE(JavaPlayerClass::sendMessage("Bridge", "answer", "after"));
    // A frame of the first engine shows that no message sent in this test was queued for it.
    engine.step();
    EXPECT_TRUE(listener->texts.empty());
}

}  // namespace
}  // namespace engine
