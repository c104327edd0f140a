// The SDK bridge on a real state: the desktop substitute table, the callback text,
// delivery to callToGame, and the Java bridge's host activity on Android.
#include <gtest/gtest.h>

#include <thread>

#include "engine/platform/JavaBridge.h"
#include "shell/sdk/SDKManager.h"
#include "tests/shell/script/ScriptHost.h"

namespace {

using LuaFramework::SDKManager;

// The current activity is static and shared by all tests in the process, so it is cleared both
// before and after each one; otherwise an activity left by one test could answer in the next.
class SDKManagerTest : public shelltest::ScriptHostTest {
protected:
    explicit SDKManagerTest(engine::PlatformKind platform = engine::PlatformKind::Desktop)
        : ScriptHostTest(platform) {
        engine::JavaPlayerClass::setCurrentActivity(nullptr);
    }
    ~SDKManagerTest() override { engine::JavaPlayerClass::setCurrentActivity(nullptr); }

    // A manager whose callToGame records every text, and the bridge beside it.
    void startWithRecorder() {
        // Appends at #received + 1, so the table keeps the texts in the order of delivery.
        startManager(R"lua(
            received = {}
            function callToGame(text) received[#received + 1] = text end
        )lua");
        // The bridge has to sit on the manager's object, because it delivers to the manager it
        // finds beside itself.
        sdk = host->addComponent<SDKManager>();
        manager->lua->setGlobal("sdk", sdk);
    }
    // Reads the table from the state anew at each call; Lua indices start at 1.
    std::vector<std::string> received() {
        std::vector<std::string> out;
        const int n = static_cast<int>(number("#received"));
        for (int i = 1; i <= n; ++i) out.push_back(text("received[" + std::to_string(i) + "]"));
        return out;
    }

    // Null until startWithRecorder() or the test itself adds the bridge to `host`.
    SDKManager* sdk = nullptr;
};

class AndroidSDKManagerTest : public SDKManagerTest {
protected:
    // The platform goes up through the constructors, so it is settled before the bridge is added.
    AndroidSDKManagerTest() : SDKManagerTest(engine::PlatformKind::Android) {}
};

}  // namespace

TEST_F(SDKManagerTest, WinCallAnswersFromItsTableWithCallbacksBeforeItReturns) {
    struct Case {
        int code;
        const char* data;
        const char* answer;
        const char* callback;  // nullptr: none
    };
    // The callback need not repeat the input: code 1 returns its data but calls back with "test",
    // while 201 returns an empty answer and calls back with the data twice, "d" becoming "d,d".
    // Codes 3, 2002 and -1 give an empty answer and no callback.
    const Case cases[] = {
        {1, "hello", "hello", R"({"code":"1","data":"test"})"},
        {2, "", "Vardenholm", nullptr},
        {3, "x", "", nullptr},
        {4, "", "1.0.0", nullptr},
        {5, "", "99999999", nullptr},
        {9, "", "iphoneXX", nullptr},
        {10, "", "00:00:00:00:00:00", nullptr},
        {201, "d", "", R"({"code":"201","data":"d,d"})"},
        {2000, "", "", R"({"code":"2000","data":"true"})"},
        {2001, "", "", R"({"code":"2001","data":"testLoginSdkParam"})"},
        {2002, "x", "", nullptr},
        {2009, "", "ml", nullptr},
        {-1, "x", "", nullptr},
    };
    startWithRecorder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Empties the record so that the expected list covers this row alone.
        run("received = {}");
        // From a script, so the order of callback and answer is seen there.
        run("answer = sdk:ucall(" + std::to_string(c.code) + ", '" + c.data + "') seenBefore = #received");
        EXPECT_EQ(text("answer"), c.answer);
        std::vector<std::string> expected;
        if (c.callback) expected.push_back(c.callback);
        EXPECT_EQ(received(), expected);
        // The script reads the count right after ucall returns, so a callback delivered later
        // would be missing from it.
        EXPECT_EQ(number("seenBefore"), expected.size()) << "delivered before the answer came back";
        // The direct call must give the same answer. Its own callback is recorded after the checks
        // and dropped by the reset of the next row.
        EXPECT_EQ(sdk->winCall(c.code, c.data), c.answer);
    }
}

TEST_F(SDKManagerTest, CallbackTextsEscapeQuotesBackslashesAndControlCharacters) {
    EXPECT_EQ(SDKManager::callbackText(2000, "true"), R"({"code":"2000","data":"true"})");
    EXPECT_EQ(SDKManager::callbackText(7, "a\"b\\c"), R"({"code":"7","data":"a\"b\\c"})");
    EXPECT_EQ(SDKManager::callbackText(7, "l1\nl2\t\x01/é"),
              "{\"code\":\"7\",\"data\":\"l1\\nl2\\t\\u0001/é\"}");
    EXPECT_EQ(SDKManager::callbackText(-3, ""), R"({"code":"-3","data":""})");

    // Through the scripts: the text decodes to exactly the two members.
    startWithRecorder();
    // The C++ raw string leaves the backslashes to Lua, so the data holds quotes, a backslash, a
    // newline and byte 1. Members are counted with pairs because the # operator does not count
    // string keys. The comparison with the original data closes the round trip.
    run(R"lua(
        local data = 'say "hi" \\ back\nslash\1'
        sdk:ucall(201, data)
        local cjson = require "cjson"
        local decoded = cjson.decode(received[1])
        local members = 0
        for _ in pairs(decoded) do members = members + 1 end
        assert(members == 2, "members: " .. members)
        assert(decoded.code == "201")
        assert(decoded.data == data .. "," .. data, decoded.data)
    )lua");
}

TEST_F(SDKManagerTest, EveryDeliveryIsLoggedAndACallbackWithoutARuntimeManagerIsDropped) {
    auto* go = engine::GameObject::create("Lonely");
    auto* lonely = go->addComponent<SDKManager>();
    lonely->showLogEnable(false);
    lonely->winCall(2000, "");
    lonely->callToGame("{}");
    // Compares the entire log, so a miss or error line from the dropped callbacks would fail here.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{R"(callToGame:{"code":"2000","data":"true"})", "callToGame:{}"}))
        << "logged whatever _showLog says, and nothing else";
    EXPECT_FALSE(lonely->lua);

    lonely->log("quiet");
    lonely->showLogEnable(true);
    lonely->log("loud");
    EXPECT_EQ(count("quiet"), 0);
    EXPECT_EQ(count("loud"), 1);
}

TEST_F(SDKManagerTest, DeliveryUsesTheManagerOfItsOwnObjectAndStopsWhenItIsDestroyed) {
    startWithRecorder();
    sdk->callToGame("first");
    // The first delivery has stored the manager found on the object.
    EXPECT_EQ(sdk->lua.get(), manager) << "cached";
    EXPECT_EQ(received(), (std::vector<std::string>{"first"}));

    // A manager elsewhere is not this bridge's.
    auto* elsewhere = engine::GameObject::create("Elsewhere")->addComponent<SDKManager>();
    elsewhere->callToGame("lost");
    EXPECT_EQ(received(), (std::vector<std::string>{"first"}));

    // Scripts may call the delivery themselves; a script without callToGame only
    // gets the binding layer's miss line.
    run("sdk:callToGame('from a script') callToGame = nil");
    sdk->callToGame("unheard");
    EXPECT_EQ(count("script function 'callToGame' not found"), 1);
    // A missing callToGame is a miss and not a raised error, so the manager logs nothing under
    // funcName=.
    EXPECT_EQ(countPrefix("funcName=callToGame"), 0);

    // Destroys the manager component alone; the object and the bridge on it stay usable.
    engine::GameObject::destroyImmediate(manager);
    EXPECT_FALSE(sdk->lua) << "a destroyed manager reads as absent";
    console->clear();
    sdk->callToGame("after");
    // The text is still logged, and without a manager nothing looks for the script function.
    EXPECT_EQ(lines(), (std::vector<std::string>{"callToGame:after"}));
}

TEST_F(SDKManagerTest, ADeliveryThatRaisesIsLoggedAndSwallowed) {
    startManager("function callToGame(text) error('bad answer ' .. text) end");
    sdk = host->addComponent<SDKManager>();
    sdk->callback(5, "x");
    EXPECT_EQ(countPrefix("funcName=callToGame,message="), 1);
}

TEST_F(SDKManagerTest, OffAndroidUcallUsesTheSubstituteEvenWithAnActivity) {
    int javaCalls = 0;
    // The comma expression counts the call and returns "java", so any use of the activity would
    // show in both the count and the answer.
    engine::JavaPlayerClass::setCurrentActivity(std::make_shared<engine::FunctionActivity>(
        [&](int, const std::string&) -> std::optional<std::string> { return ++javaCalls, "java"; }));
    auto* bridge = engine::GameObject::create("Bridge")->addComponent<SDKManager>();
    EXPECT_FALSE(bridge->androidJo);
    EXPECT_EQ(bridge->ucall(4, ""), "1.0.0");
    EXPECT_EQ(javaCalls, 0);
}

TEST_F(AndroidSDKManagerTest, UcallGoesToTheHostActivityAndIsAbsentWithoutOne) {
    std::vector<std::pair<int, std::string>> seen;
    engine::JavaPlayerClass::setCurrentActivity(std::make_shared<engine::FunctionActivity>(
        [&](int code, const std::string& data) -> std::optional<std::string> {
            seen.emplace_back(code, data);
            // An absent answer differs from an empty one: it reaches C++ as nullopt and scripts as
            // nil.
            if (code == 0) return std::nullopt;  // the Java side returns nothing
            return "android:" + data;
        }));
    // Comes after the activity is installed, since the bridge added here must find it.
    startWithRecorder();
    EXPECT_TRUE(sdk->androidJc);
    EXPECT_TRUE(sdk->androidJo);
    EXPECT_EQ(sdk->ucall(4, "v"), "android:v");
    EXPECT_EQ(sdk->ucall(0, ""), std::nullopt);
    run("fromScript = sdk:ucall(201, 'd') nothing = sdk:ucall(0, '')");
    EXPECT_EQ(text("fromScript"), "android:d");
    EXPECT_EQ(text("nothing"), "nil");
    EXPECT_EQ(number("#received"), 0) << "the substitute's callbacks are not made on Android";
    // Calls from C++ and from the script arrive in one sequence with code and data unchanged.
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{4, "v"}, {0, ""}, {201, "d"}, {0, ""}}));

    // Without an installed activity there is nothing to call.
    engine::JavaPlayerClass::setCurrentActivity(nullptr);
    // A new bridge is needed to see the missing activity: it has the player class but no activity
    // object.
    auto* bare = engine::GameObject::create("Bare")->addComponent<SDKManager>();
    EXPECT_TRUE(bare->androidJc);
    EXPECT_FALSE(bare->androidJo);
    EXPECT_EQ(bare->ucall(4, ""), std::nullopt);
    manager->lua->setGlobal("bare", bare);
    run("assert(bare:ucall(4, '') == nil)");
}

// The bridge is reached through its object by method name, without a pointer to it, and delivers
// as a direct call would.
TEST_F(SDKManagerTest, TheSDKSideReachesCallToGameByItsNameAsAMessageToTheBridgesObject) {
    startWithRecorder();
    EXPECT_EQ(host->sendMessage("callToGame", R"({"code":"7","data":"by name"})"), 1);
    EXPECT_EQ(received(), (std::vector<std::string>{R"({"code":"7","data":"by name"})"}));
    EXPECT_EQ(count(R"(callToGame:{"code":"7","data":"by name"})"), 1) << "logged like every delivery";

    // From a script, through the engine's named messages.
    run(R"(sdk.gameObject:SendMessage("callToGame", "from Lua"))");
    EXPECT_EQ(received().back(), "from Lua");
}

TEST_F(AndroidSDKManagerTest, TheJavaSideAnswersLaterThroughThePlayerFromItsOwnThread) {
    engine::JavaPlayerClass::Attachment attached(engine());
    std::vector<std::thread> javaThreads;
    engine::JavaPlayerClass::setCurrentActivity(std::make_shared<engine::FunctionActivity>(
        [&](int code, const std::string& data) -> std::optional<std::string> {
            // The Java side answers at once and delivers its callback later, from a thread of its own.
            javaThreads.emplace_back([code, data] {
                engine::JavaPlayerClass::sendMessage("Driver", "callToGame",
                                                     SDKManager::callbackText(code, data + "!"));
            });
            return "";
        }));
    startWithRecorder();
    run("answer = sdk:ucall(2001, 'login') seenBefore = #received");
    EXPECT_EQ(text("answer"), "");
    EXPECT_EQ(number("seenBefore"), 0);
    for (auto& t : javaThreads) t.join();
    EXPECT_TRUE(received().empty()) << "delivered on the main thread, in a frame";
    frames(1);
    EXPECT_EQ(received(), (std::vector<std::string>{R"({"code":"2001","data":"login!"})"}));
}
