#pragma once

#include "engine/ui/UIEvent.h"

namespace GameLib::ui {

// The link-click event of LinkImageTextII: listeners get the 1-based number of the clicked link.
class HrefClickEventII : public engine::ui::UIEvent<int> {};

// The same for the older LinkImageText.
class HrefClickEvent : public engine::ui::UIEvent<int> {};

}  // namespace GameLib::ui
