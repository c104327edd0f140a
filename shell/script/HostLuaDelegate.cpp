#include "shell/script/HostLuaDelegate.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/script/Callbacks.h"

namespace GameLib::hostLua {

std::shared_ptr<HostLuaDelegate> HostLuaDelegate::initstance;
uint64_t HostLuaDelegate::lastSocketReciveVersion = 0;

namespace {

// One plain console line: the channel's error text directly followed by the message.
void report(const char* errorText, const char* message) {
    // Without a current engine there is no log to write to, and the message is dropped.
    if (auto* engine = engine::Engine::currentOrNull()) engine->log().log(std::string(errorText) + message);
}

// Runs `body` and reports whatever it raises.
template <class F>
void guarded(const char* errorText, const F& body) {
    try {
        body();
    } catch (const std::exception& e) {
        report(errorText, e.what());
    } catch (...) {
        report(errorText, "unknown error");
    }
}

// Calls `callback` and swallows whatever it raises; the pause and action
// channels call even an empty callback, which fails like a raising one.
template <class F, class... A>
void raise(const F& callback, const char* errorText, A&&... args) {
    guarded(errorText, [&] {
        // Thrown inside the guard, so an empty callback ends as a log line too.
        if (!callback) throw std::bad_function_call();
        callback(std::forward<A>(args)...);
    });
}

}  // namespace

HostLuaDelegate& HostLuaDelegate::instance() {
    // Checked on each call, so a hub that was reset to null is made anew, with no callbacks
    // registered.
    if (!initstance) initstance = std::make_shared<HostLuaDelegate>();
    return *initstance;
}

void HostLuaDelegate::setLuaToCSTickCallBack(FloatCallback tickCallBack) {
    _tickCallBack = std::move(tickCallBack);
}

void HostLuaDelegate::setHostToLuaTickCallBack(float delteTime) {
    if (_tickCallBack) raise(_tickCallBack, "tick回调Error", delteTime);
}

void HostLuaDelegate::setLuaToCSFixedCallBack(FloatCallback tickFiexedCallBack) {
    _tickFixedCallBack = std::move(tickFiexedCallBack);
}

void HostLuaDelegate::setCSTOLuaFixedCallBack(float delteTime) {
    if (_tickFixedCallBack) raise(_tickFixedCallBack, "tickFixed回调Error", delteTime);
}

void HostLuaDelegate::setLuaToCSLateCallBack(FloatCallback tickLateCallBack) {
    _tickLateCallBack = std::move(tickLateCallBack);
}

void HostLuaDelegate::setCSTOLuaLateCallBack(float delteTime) {
    if (_tickLateCallBack) raise(_tickLateCallBack, "tickLate回调Error", delteTime);
}

void HostLuaDelegate::setLuaToCSSocketStatusCallBack(IntCallback scoketStatus) {
    _socketStaus = std::move(scoketStatus);
}

void HostLuaDelegate::setCSTOLuaSocketStatusCallBack(int status) {
    if (_socketStaus) raise(_socketStaus, "socket的status回调Error", status);
}

void HostLuaDelegate::setLuaToCSSocketReciveCallBack(BytesCallback scoketRecive) {
    _socketRecive = std::move(scoketRecive);
    // The counter is shared by all hubs: if one hub registers and gets 1, the next registration on
    // another gets 2. Registering the same function again, or an empty one, also takes a new
    // number.
    _socketReciveVersion = ++lastSocketReciveVersion;
}

void HostLuaDelegate::setCSTOLuaSocketReciveCallBack(std::span<const uint8_t> bytes) {
    if (_socketRecive) raise(_socketRecive, "socket的recive回调Error", bytes);
}

// Prepares the batch for the hub's current callback. For anything but a set Lua function, calls_
// stays empty and bodies take the ordinary route.
void HostLuaDelegate::SocketReciveBatch::bind(HostLuaDelegate& hub) {
    // Goes before the function is released, because the prepared call refers to that function's
    // slot.
    calls_.reset();
    function_ = {};
    hub_ = &hub;
    version_ = hub._socketReciveVersion;
    using LuaBytesCallback = engine::script::detail::LuaCallback<void(engine::script::Bytes)>;
    // Looks inside the std::function for the Lua wrapper type; target returns null for any other
    // callable.
    if (const auto* lua = hub._socketRecive.target<LuaBytesCallback>()) {
        function_ = lua->function;
        if (function_.isSet()) calls_.emplace(function_.ref().life());
    }
}

void HostLuaDelegate::SocketReciveBatch::operator()(std::span<const uint8_t> bytes) {
    // Versions are unique across hubs, so a hub made where a dropped one lived is told apart.
    HostLuaDelegate& hub = instance();
    // Checked for every body, since a handler may register another callback or replace the hub
    // while the batch runs. The first body always binds, as hub_ starts null.
    if (&hub != hub_ || hub._socketReciveVersion != version_) bind(hub);
    if (!calls_ || !calls_->usable()) {
        // This route does its own empty check and error reporting.
        hub.setCSTOLuaSocketReciveCallBack(bytes);
        return;
    }
    guarded("socket的recive回调Error", [&] { calls_->call(function_.ref().registryIndex(), bytes); });
}

void HostLuaDelegate::setLuaToCSAppPauseCallBack(BoolCallback allPause) {
    _pauseCallBack = std::move(allPause);
}

void HostLuaDelegate::setCSTOLuaAppPauseCallBack(bool isPause) {
    raise(_pauseCallBack, "app暂停回调Error", isPause);
}

void HostLuaDelegate::setLuaToCSActionEventCallBack(TextCallback actionEvent) {
    _actionEventCallBack = std::move(actionEvent);
}

void HostLuaDelegate::setCSTOLuaActionCallBack(const std::string& actionEvent) {
    raise(_actionEventCallBack, "action事件回调Error", actionEvent);
}

}  // namespace GameLib::hostLua
