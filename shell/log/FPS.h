#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

// A stand-alone frame-rate label for test scenes; its button state moves an object on the
// ground plane a tenth of a unit a frame.
class FPS : public engine::Behaviour {
public:
    const char* typeName() const override { return "FPS"; }

    float _lastUpdateShowTime = 0;
    float _updateShowDeltaTime = 0.5f;
    int _frameUpdate = 0;
    float fps = 0;
    engine::Ref<engine::GameObject> _player;
    float crX = 0, crY = 0, crZ = 0;
    // 1: +x +z, 2: -x -z, 3: +x -z, 4: -x +z; 0 and others: still.
    int _btnState = 0;
    // How scene data names the object to move: a path from the root of this object's
    // hierarchy, looked up before the first frame when `_player` is not set.
    std::string playerPath;

protected:
    void start() override;
    void update() override;
    void onGUI() override;
};
