#pragma once

// The one header a binding includes: conversions (Stack), class registration
// (ClassBuilder) and callbacks.
#include "engine/script/Callbacks.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/ScriptState.h"
#include "engine/script/Stack.h"
