#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/UIEvent.h"

namespace engine::ui::test {

// Listeners run in order; changes made while the event runs apply to the next invocation, except
// that a removed listener is not called any more.
TEST(UIEventTest, ListenersChangedDuringAnInvocationWaitForTheNext) {
    UIEvent<int> event;
    std::vector<std::string> calls;
    UIEvent<int>::ListenerId second = 0;
    event.addListener([&](int v) {
        calls.push_back("first " + std::to_string(v));
        if (v == 1) {
            event.removeListener(second);
            event.addListener([&](int w) { calls.push_back("added " + std::to_string(w)); });
        }
    });
    second = event.addListener([&](int v) { calls.push_back("second " + std::to_string(v)); });
    event.invoke(0);
    event.invoke(1);
    event.invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 0", "second 0", "first 1", "first 2", "added 2"}));
    EXPECT_EQ(event.listenerCount(), 2u);
    event.removeAllListeners();
    event.invoke(3);
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_EQ(event.addListener(nullptr), 0u);
    EXPECT_EQ(event.listenerCount(), 0u);
}

}  // namespace engine::ui::test
