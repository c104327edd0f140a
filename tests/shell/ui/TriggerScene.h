#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "tests/shell/script/ScriptHost.h"

namespace shelltest {

// The runtime manager's state on a 1920 x 1080 screen at 30 frames a second, with an event
// system and a root canvas: an element at canvas (x, y) has its centre at screen pixel
// (960 + x, 540 - y). Input goes through the engine's input, as the window feeds it.
class TriggerSceneTest : public ScriptHostTest {
protected:
    TriggerSceneTest() {
        engine::Engine::Scope scope(engine());
        engine().application().setTargetFrameRate(30);
        createManager();
        engine::GameObject::create("EventSystem")->addComponent<engine::ui::EventSystem>();
        canvas = engine::GameObject::createUI("Canvas");
        canvas->addComponent<engine::ui::Canvas>();
        canvas->addComponent<engine::ui::GraphicRaycaster>();
        // Lua's journal: every callback made by rec(name) writes "name arg1 arg2 ...".
        run(R"lua(
            journal = {}
            function rec(name)
                return function(...)
                    local parts = {name}
                    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
                    journal[#journal + 1] = table.concat(parts, " ")
                end
            end
            function find(name, cls) return Engine.GameObject.Find(name):GetComponent(cls) end
        )lua");
    }

    engine::GameObject* element(const std::string& name, engine::GameObject* parent, engine::Vec2 size,
                                engine::Vec2 position = {}) {
        engine::Engine::Scope scope(engine());
        engine::GameObject* go = engine::GameObject::createUI(name, parent->transform());
        go->rectTransform()->setSizeDelta(size);
        go->rectTransform()->setAnchoredPosition(position);
        return go;
    }
    template <class C>
    C* add(engine::GameObject* go) {
        engine::Engine::Scope scope(engine());
        return go->addComponent<C>();
    }

    // The journal since the last call.
    std::vector<std::string> journal() {
        std::vector<std::string> out;
        int n = static_cast<int>(number("#journal"));
        for (int i = 1; i <= n; ++i) out.push_back(text("journal[" + std::to_string(i) + "]"));
        run("journal = {}");
        return out;
    }

    engine::Input& input() { return engine().input(); }

    engine::GameObject* canvas = nullptr;
};

}  // namespace shelltest
