/*
 * Measures the frame rate over short windows, draws it, and can slide an object along the ground.
 * start resolves the object once, update counts frames and moves it, and onGUI draws the latest
 * rate.
 */
#include "shell/log/FPS.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "shell/log/FrameRateLabel.h"

void FPS::start() {
    // Starts the first window here, so time before the start does not lower the first rate.
    _lastUpdateShowTime = static_cast<float>(engine().time().realtimeSinceStartup());
    if (_player || playerPath.empty()) return;
    if (engine::Transform* found = transform()->root()->find(playerPath)) {
        _player = found->gameObject();
    } else {
        engine().log().warning("FPS: nothing at \"" + playerPath + "\" to move");
    }
}

void FPS::update() {
    ++_frameUpdate;
    const float now = static_cast<float>(engine().time().realtimeSinceStartup());
    if (now - _lastUpdateShowTime >= _updateShowDeltaTime) {
        // Divides by the real length of the window: 30 frames in 0.5 s give 60.
        fps = static_cast<float>(_frameUpdate) / (now - _lastUpdateShowTime);
        _frameUpdate = 0;
        _lastUpdateShowTime = now;
    }
    if (_btnState == 0) return;
    switch (_btnState) {
        case 1:
            crX += 0.1f;
            crZ += 0.1f;
            break;
        case 2:
            crX += -0.1f;
            crZ += -0.1f;
            break;
        case 3:
            crX += 0.1f;
            crZ += -0.1f;
            break;
        case 4:
            crX += -0.1f;
            crZ += 0.1f;
            break;
        default:
            break;
    }
    // Writes the stored coordinates, not an offset, so other moves of the object are overwritten.
    if (_player) _player->transform()->setLocalPosition({crX, crY, crZ});
}

void FPS::onGUI() {
    LuaFramework::drawFrameRateLabel(fps);
}
