#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"

namespace Game::Scene {

// Tells scripts what a scene object is: a type code and an identifier, set and read by them.
class SceneData : public engine::Behaviour {
public:
    const char* typeName() const override { return "SceneData"; }

    uint8_t objType = 0;
    double objId = 0;
};

}  // namespace Game::Scene
