#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"

namespace engine::ui::test {

// Writes every pointer event it gets into a shared journal as "<object> <event>", clicks with
// their count ("B click2").
class EventRecorder : public Behaviour,
                      public IPointerEnterHandler,
                      public IPointerExitHandler,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerClickHandler,
                      public IScrollHandler {
public:
    explicit EventRecorder(std::shared_ptr<std::vector<std::string>> journal)
        : journal_(std::move(journal)) {}

    void onPointerEnter(PointerEventData&) override { note("enter"); }
    void onPointerExit(PointerEventData&) override { note("exit"); }
    void onPointerDown(PointerEventData&) override { note("down"); }
    void onPointerUp(PointerEventData&) override { note("up"); }
    void onPointerClick(PointerEventData& d) override { note("click" + std::to_string(d.clickCount)); }
    void onScroll(PointerEventData& d) override {
        note("scroll" + std::to_string(static_cast<int>(d.scrollDelta.y)));
    }

protected:
    void note(const std::string& what) { journal_->push_back(gameObject()->name() + " " + what); }

private:
    std::shared_ptr<std::vector<std::string>> journal_;
};

// The same, and the drag events too.
class DragRecorder : public EventRecorder,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler {
public:
    using EventRecorder::EventRecorder;

    bool keepThreshold = true;  // false: clears useDragThreshold when a drag may start

    void onInitializePotentialDrag(PointerEventData& d) override {
        if (!keepThreshold) d.useDragThreshold = false;
    }
    void onBeginDrag(PointerEventData&) override { note("begin"); }
    void onDrag(PointerEventData&) override { note("drag"); }
    void onEndDrag(PointerEventData&) override { note("end"); }
    void onDrop(PointerEventData&) override { note("drop"); }
};

// A manual-clock engine with a 200 x 100 screen, an event system and one root canvas with its
// raycaster, running at 30 frames a second. The canvas's centre is the screen's centre: an element at canvas
// (x, y) has its centre at screen pixel (100 + x, 50 - y).
class EventTest : public ::testing::Test {
protected:
    static constexpr int screenWidth = 200, screenHeight = 100;

    EventTest() : engine(options()) {
        Engine::Scope scope(engine);
        engine.application().setTargetFrameRate(30);
        system = GameObject::create("EventSystem")->addComponent<EventSystem>();
        canvas = makeCanvas("Canvas");
    }
    ~EventTest() override { engine.shutdown(); }

    static EngineOptions options() {
        EngineOptions o = EngineOptions::manual(1);
        o.screenWidth = screenWidth;
        o.screenHeight = screenHeight;
        return o;
    }

    GameObject* makeCanvas(const std::string& name, int sortingOrder = 0) {
        Engine::Scope scope(engine);
        GameObject* go = GameObject::createUI(name);
        go->addComponent<Canvas>()->setSortingOrder(sortingOrder);
        go->addComponent<GraphicRaycaster>();
        return go;
    }

    GameObject* element(const std::string& name, GameObject* parent, Vec2 size, Vec2 position = {}) {
        Engine::Scope scope(engine);
        GameObject* go = GameObject::createUI(name, parent->transform());
        go->rectTransform()->setSizeDelta(size);
        go->rectTransform()->setAnchoredPosition(position);
        return go;
    }

    // An image that records its events (drag events too with Recorder = DragRecorder).
    template <class Recorder = EventRecorder>
    GameObject* target(const std::string& name, GameObject* parent, Vec2 size, Vec2 position = {}) {
        GameObject* go = element(name, parent, size, position);
        Engine::Scope scope(engine);
        go->addComponent<Image>();
        go->addComponent<Recorder>(journal);
        return go;
    }

    std::vector<std::string> topmost(Vec2 screenPoint) {
        PointerEventData data;
        data.position = screenPoint;
        std::vector<RaycastResult> hits;
        system->raycastAll(data, hits);
        std::vector<std::string> names;
        for (const auto& h : hits) names.push_back(h.gameObject ? h.gameObject->name() : "?");
        return names;
    }

    // The journal since the last call.
    std::vector<std::string> events() {
        std::vector<std::string> out = std::move(*journal);
        journal->clear();
        return out;
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine.step();
    }

    Input& input() { return engine.input(); }

    Engine engine;
    EventSystem* system = nullptr;
    GameObject* canvas = nullptr;
    std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
};

}  // namespace engine::ui::test
