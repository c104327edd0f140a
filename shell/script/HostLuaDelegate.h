#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

private:
    FloatCallback _tickCallBack;
    FloatCallback _tickFixedCallBack;
    FloatCallback _tickLateCallBack;
    IntCallback _socketStaus;
    BytesCallback _socketRecive;
    BoolCallback _pauseCallBack;
    TextCallback _actionEventCallBack;
};

}  // namespace GameLib::hostLua
