#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/script/ScriptFunction.h"
#include "engine/script/detail/BatchCall.h"

namespace GameLib::hostLua {

// The seven channels through which the engine's regular events reach the scripts.
// Scripts register one function per channel (setLuaToCS...); native code raises a
// channel (setCSTOLua... / setHostToLuaTickCallBack) and the hub calls the function
// at once, keeping any script error from travelling back into the engine.
class HostLuaDelegate {
public:
    using FloatCallback = std::function<void(float)>;
    using IntCallback = std::function<void(int)>;
    using BoolCallback = std::function<void(bool)>;
    using TextCallback = std::function<void(const std::string&)>;
    // Bytes are lent for the call only; scripts get their own copy.
    using BytesCallback = std::function<void(std::span<const uint8_t>)>;

    // The process-wide hub, made on first use. Scripts may replace it.
    static std::shared_ptr<HostLuaDelegate> initstance;
    static HostLuaDelegate& instance();

    void setLuaToCSTickCallBack(FloatCallback tickCallBack);
    void setHostToLuaTickCallBack(float delteTime);
    void setLuaToCSFixedCallBack(FloatCallback tickFiexedCallBack);
    void setCSTOLuaFixedCallBack(float delteTime);
    void setLuaToCSLateCallBack(FloatCallback tickLateCallBack);
    void setCSTOLuaLateCallBack(float delteTime);
    void setLuaToCSSocketStatusCallBack(IntCallback scoketStatus);
    void setCSTOLuaSocketStatusCallBack(int status);
    void setLuaToCSSocketReciveCallBack(BytesCallback scoketRecive);
    void setCSTOLuaSocketReciveCallBack(std::span<const uint8_t> bytes);
    void setLuaToCSAppPauseCallBack(BoolCallback allPause);
    void setCSTOLuaAppPauseCallBack(bool isPause);
    void setLuaToCSActionEventCallBack(TextCallback actionEvent);
    void setCSTOLuaActionCallBack(const std::string& actionEvent);

    // Many bodies for the socket receive channel in a row, as one setCSTOLuaSocketReciveCallBack
    // each: the callback and hub current at each body are called and an error is reported the
    // same way. A Lua callback is called on a message handler pushed once for the batch, with
    // the body pushed straight from the caller's bytes.
    class SocketReciveBatch {
    public:
        SocketReciveBatch() = default;
        SocketReciveBatch(const SocketReciveBatch&) = delete;
        SocketReciveBatch& operator=(const SocketReciveBatch&) = delete;
        void operator()(std::span<const uint8_t> bytes);

    private:
        void bind(HostLuaDelegate& hub);

        const HostLuaDelegate* hub_ = nullptr;
        uint64_t version_ = 0;
        engine::script::ScriptFunction function_;  // kept for the batch; calls_ names its slot
        std::optional<engine::script::detail::BatchCall> calls_;
    };

private:
    static uint64_t lastSocketReciveVersion;
    uint64_t _socketReciveVersion = 0;  // changes with every registered receive callback
    FloatCallback _tickCallBack;
    FloatCallback _tickFixedCallBack;
    FloatCallback _tickLateCallBack;
    IntCallback _socketStaus;
    BytesCallback _socketRecive;
    BoolCallback _pauseCallBack;
    TextCallback _actionEventCallBack;
};

}  // namespace GameLib::hostLua
