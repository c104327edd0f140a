#include <gtest/gtest.h>

#include "engine/platform/JavaBridge.h"

namespace engine {
namespace {

TEST(JavaBridge, CallsReachTheInstalledActivityOnly) {
    EXPECT_EQ(JavaPlayerClass::currentActivity(), nullptr);
    auto activity = std::make_shared<FunctionActivity>([](int code, const std::string& data) -> std::optional<std::string> {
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

}  // namespace
}  // namespace engine
