#pragma once

#include "engine/platform/JavaBridge.h"

namespace player {

// The host activity the player stands in for on the android platform kind. It answers the
// numbered SDK calls as the SDK bridge's desktop substitute does, but delivers that table's
// callbacks the way the Java side does: later, as the message "callToGame" for the boot
// object "Driver" (which carries the bridge), sent in the next frame.
class StandInActivity : public engine::HostActivity {
public:
    std::optional<std::string> gameToAndroid(int code, const std::string& data) override;
};

}  // namespace player
