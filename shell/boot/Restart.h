#pragma once

#include "engine/core/Behaviour.h"

// The only component of "RestartScene": throws the old boot object away and
// boots again from "InitScene".
class Restart : public engine::Behaviour {
public:
    const char* typeName() const override { return "Restart"; }

protected:
    void start() override;
};
