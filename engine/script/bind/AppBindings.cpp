// Process-wide facts of the running engine: time, the log, application, screen, scenes
// and input. All static, read through the current engine.
#include "engine/core/Engine.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"
#include "engine/script/bind/EngineEnums.h"

namespace engine::script {

namespace {
// Fills the script tables Engine.Time, Engine.Debug, Engine.Application, Engine.Screen,
// Engine.SceneManager and Engine.Input with small lambdas that forward to the matching engine
// subsystem. The lambdas are template arguments and capture nothing, so none can hold an engine
// pointer; each asks this helper for the engine when a script reads, writes or calls the entry.
// Registration itself therefore touches no subsystem, but an engine has to be current by the time
// a script uses an entry.
Engine& current() {
    return Engine::current();
}
}  // namespace

// The empty structs inside are only tags. beginClass needs a C++ type for each table, and these
// tables have no native object behind them, so each gets a distinct local type that is never
// instantiated here.
void registerAppClasses(ScriptState& state) {
    // The clock values can only be read; fixedDeltaTime is the one entry with a setter, and it
    // takes the new step as a float.
    struct TimeClass {};
    state.beginClass<TimeClass>("Engine.Time")
        .readonly<[]() { return current().time().deltaTime(); }>("deltaTime")
        .readonly<[]() { return current().time().unscaledDeltaTime(); }>("unscaledDeltaTime")
        .readonly<[]() { return current().time().time(); }>("time")
        .readonly<[]() { return current().time().realtimeSinceStartup(); }>("realtimeSinceStartup")
        .readonly<[]() { return current().time().timeSinceLevelLoad(); }>("timeSinceLevelLoad")
        .readonly<[]() { return current().time().frameCount(); }>("frameCount")
        .property<[]() { return current().time().fixedDeltaTime(); },
                  [](float v) { current().time().setFixedDeltaTime(v); }>("fixedDeltaTime")
        .end();

    // The message arrives as a string_view, which owns no characters, so a log that keeps a
    // message after the call has to make its own copy.
    struct DebugClass {};
    state.beginClass<DebugClass>("Engine.Debug")
        .staticMethod<[](std::string_view m) { current().log().log(m); }>("Log")
        .staticMethod<[](std::string_view m) { current().log().warning(m); }>("LogWarning")
        .staticMethod<[](std::string_view m) { current().log().error(m); }>("LogError")
        .end();

    // The two enum results reach scripts differently: platform as its name, copied into a
    // std::string that owns its text, and internetReachability as the enumerator's number. Quit
    // has two overloads, so Quit() leaves the exit code to the application and Quit(3) passes 3.
    struct ApplicationClass {};
    state.beginClass<ApplicationClass>("Engine.Application")
        .readonly<[]() { return std::string(platformKindName(current().application().platform())); }>(
            "platform")
        .readonly<[]() { return current().application().isMobilePlatform(); }>("isMobilePlatform")
        .readonly<[]() { return current().application().isEditor(); }>("isEditor")
        .readonly<[]() { return current().application().dataPath(); }>("dataPath")
        .readonly<[]() { return current().application().persistentDataPath(); }>("persistentDataPath")
        .readonly<[]() { return current().application().streamingAssetsPath(); }>("streamingAssetsPath")
        .readonly<[]() { return current().application().temporaryCachePath(); }>("temporaryCachePath")
        .property<[]() { return current().application().targetFrameRate(); },
                  [](int v) { current().application().setTargetFrameRate(v); }>("targetFrameRate")
        .readonly<[]() { return static_cast<int>(current().application().internetReachability()); }>(
            "internetReachability")
        .readonly<[]() { return current().application().isPaused(); }>("isPaused")
        .staticMethod<[]() { current().application().quit(); },
                      [](int code) { current().application().quit(code); }>("Quit")
        .end();

    // Reading orientation gives an int, while its setter takes a ScreenOrientation, so the
    // script's value is converted before the lambda runs. Width and height are read only; a script
    // changes them together through SetResolution.
    struct ScreenClass {};
    state.beginClass<ScreenClass>("Engine.Screen")
        .readonly<[]() { return current().screen().width(); }>("width")
        .readonly<[]() { return current().screen().height(); }>("height")
        .readonly<[]() { return current().screen().dpi(); }>("dpi")
        .property<[]() { return static_cast<int>(current().screen().orientation()); },
                  [](ScreenOrientation v) { current().screen().setOrientation(v); }>("orientation")
        .property<[]() { return current().screen().sleepTimeout(); },
                  [](int v) { current().screen().setSleepTimeout(v); }>("sleepTimeout")
        .staticMethod<[](PixelSize w, PixelSize h) { current().screen().setResolution(w, h); }>(
            "SetResolution")
        .end();

    // LoadScene hands the result of loadScene back to the script, so the caller can look at the
    // outcome.
    struct SceneManagerClass {};
    state.beginClass<SceneManagerClass>("Engine.SceneManager")
        .staticMethod<[](const std::string& name) { return current().scenes().loadScene(name); }>("LoadScene")
        .readonly<[]() { return current().scenes().activeSceneName(); }>("activeSceneName")
        .end();

    // Scripts pass keys as plain numbers. The cast to KeyCode changes only the type, and the
    // number goes on as given; mouse buttons stay ints throughout. Queries that need an argument
    // are methods, the rest are read as fields.
    struct InputClass {};
    state.beginClass<InputClass>("Engine.Input")
        .staticMethod<[](int code) { return current().input().getKey(static_cast<KeyCode>(code)); }>("GetKey")
        .staticMethod<[](int code) { return current().input().getKeyDown(static_cast<KeyCode>(code)); }>(
            "GetKeyDown")
        .staticMethod<[](int code) { return current().input().getKeyUp(static_cast<KeyCode>(code)); }>(
            "GetKeyUp")
        .staticMethod<[](int b) { return current().input().getMouseButton(b); }>("GetMouseButton")
        .staticMethod<[](int b) { return current().input().getMouseButtonDown(b); }>("GetMouseButtonDown")
        .staticMethod<[](int b) { return current().input().getMouseButtonUp(b); }>("GetMouseButtonUp")
        .readonly<[]() { return current().input().mousePosition(); }>("mousePosition")
        .readonly<[]() { return current().input().inputString(); }>("inputString")
        .readonly<[]() { return current().input().anyKeyDown(); }>("anyKeyDown")
        .readonly<[]() { return current().input().anyKey(); }>("anyKey")
        .readonly<[]() { return current().input().mouseScrollDelta(); }>("mouseScrollDelta")
        .readonly<[]() { return current().input().touchCount(); }>("touchCount")
        .end();
}

}  // namespace engine::script
