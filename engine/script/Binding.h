#pragma once

// The one header a binding includes: conversions (Stack), class registration
// (ClassBuilder), callbacks and the call templates (ScriptCall).
#include "engine/script/Callbacks.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptState.h"
#include "engine/script/Stack.h"
