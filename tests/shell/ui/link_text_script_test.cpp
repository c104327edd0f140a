// The rich-text components as scripts see them: members, the click event and its listeners.
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/ScreenPoint.h"
#include "shell/ui/LinkImageText.h"
#include "shell/ui/LinkImageTextII.h"
#include "tests/shell/script/ScriptHost.h"

namespace {

// Each test builds its text from Lua with addText, then picks the same component up in C++ through
// component(). The Lua side keeps its state in globals, so that one run() can check what a C++
// click between two runs has caused.
class LinkTextScriptTest : public shelltest::ScriptHostTest {
protected:
    LinkTextScriptTest() {
        createManager();
        // addText gives every object the name "Chat", which is the name component() searches for.
        run(R"lua(
            canvas = Engine.GameObject.NewUI("Canvas")
            canvas:AddComponent(Engine.UI.Canvas)
            function addText(kind, markup)
                local go = Engine.GameObject.NewUI("Chat")
                go.transform:SetParent(canvas.transform, false)
                go:GetComponent(Engine.RectTransform).sizeDelta = Engine.Vector2.New(400, 200)
                local t = go:AddComponent(kind)
                t.fontSize = 20
                t.text = markup
                return t
            end
        )lua");
    }
    // Updates the canvases at once, without a frame. Link boxes and m_positionList come from this
    // update, so it has to run after the text is set and before either is read.
    void rebuild() { engine::ui::updateCanvases(engine().world()); }
    template <class T>
    T* component() {
        // The search is by name alone, so a test that makes several texts must rename the earlier
        // ones first.
        return engine::GameObject::find("Chat")->getComponent<T>();
    }
};

TEST_F(LinkTextScriptTest, MembersOfBothComponents) {
    // No rebuild happens here, which is why m_positionList is still empty although the markup
    // holds a quad. Each component in the loop is renamed to "Done", leaving the last text as the
    // only "Chat". The checks by name look in the class tables, where the older component must
    // lack the swallow and pointer down/up members.
    run(R"lua(
        for _, kind in ipairs {GameLib.ui.LinkImageText, GameLib.ui.LinkImageTextII} do
            assert(kind.New == nil, "a component is not made with New")
            local t = addText(kind, 'Go <a href=shop u=1 ucolor=#FF8000>now</a>! <quad name=i size=20 width=1/>')
            assert(t.textHeight == 22)
            t.textHeight = 30
            assert(t.textHeight == 30)
            assert(t.funLoadSprite == nil)
            local loader = function(name) return nil end
            t.funLoadSprite = loader
            assert(t.funLoadSprite == loader)
            assert(t.preferredWidth > 0 and t.preferredHeight > 0)
            assert(not pcall(function() t.preferredWidth = 1 end), "preferredWidth is read-only")
            assert(not pcall(function() t.preferredHeight = 1 end), "preferredHeight is read-only")
            assert(type(t.m_positionList) == "table" and #t.m_positionList == 0)
            assert(t.onLinkClick ~= nil)
            t:SetVerticesDirty()
            assert(t.text:find("href=shop"), "the component keeps its markup as its text")
            t.gameObject.name = "Done"
        end
        local t = addText(GameLib.ui.LinkImageTextII, "x")
        t:setIsSwallow(false)
        for _, name in ipairs {"SetVerticesDirty", "OnPointerClick", "setIsSwallow", "OnPointerDown", "OnPointerUp"} do
            assert(type(GameLib.ui.LinkImageTextII[name]) == "function", name)
        end
        for _, name in ipairs {"SetVerticesDirty", "OnPointerClick"} do
            assert(type(GameLib.ui.LinkImageText[name]) == "function", name)
        end
        for _, name in ipairs {"setIsSwallow", "OnPointerDown", "OnPointerUp"} do
            assert(GameLib.ui.LinkImageText[name] == nil, name)
        end
        local d = Engine.EventSystems.PointerEventData.New()
        t:OnPointerDown(d)
        t:OnPointerUp(d)
    )lua");
    // The default is true, so false shows that the call from Lua reached the component.
    EXPECT_FALSE(component<GameLib::ui::LinkImageTextII>()->isSwallow());
}

// Listeners added from Lua hear the link number; RemoveListener takes the same function away;
// an event made with New replaces the component's.
TEST_F(LinkTextScriptTest, LinkClicksReachLuaListeners) {
    run(R"lua(
        text = addText(GameLib.ui.LinkImageTextII,
            'a <a href=x u=0 ucolor=#000000>one</a> b <a href=y u=1 ucolor=#FF0000>two</a> <quad name=i size=20 width=1/>')
        heard = {}
        first = function(n) heard[#heard + 1] = "first " .. n end
        text.onLinkClick:AddListener(first)
        text.onLinkClick:AddListener(function(n) heard[#heard + 1] = "second " .. n end)
    )lua");
    rebuild();
    auto* t = component<GameLib::ui::LinkImageTextII>();
    ASSERT_EQ(t->hrefInfos().size(), 2u);
    auto centre = [](const engine::Rect& r) { return engine::Vec2{r.x + r.width / 2, r.y + r.height / 2}; };
    EXPECT_EQ(t->clickAt(centre(t->hrefInfos()[1].boxes.at(0))), 2);
    run(R"lua(
        assert(#heard == 2 and heard[1] == "first 2" and heard[2] == "second 2", table.concat(heard, ","))
        assert(#text.m_positionList == 1)
        local p = text.m_positionList[1]
        assert(type(p.x) == "number" and type(p.y) == "number")
        text.onLinkClick:RemoveListener(first)
        heard = {}
        text.onLinkClick:Invoke(7)
        assert(#heard == 1 and heard[1] == "second 7", table.concat(heard, ","))
        replacement = GameLib.ui.HrefClickEventII.New()
        replacement:AddListener(function(n) heard[#heard + 1] = "new " .. n end)
        text.onLinkClick = replacement
        assert(text.onLinkClick == replacement)
        heard = {}
    )lua");
    EXPECT_EQ(t->clickAt(centre(t->hrefInfos()[0].boxes.at(0))), 1);
    run(R"lua(assert(#heard == 1 and heard[1] == "new 1", table.concat(heard, ",")))lua");

    // A click that a script hands in, at the screen point of the second link.
    engine::Vec2 screen =
        engine::ui::localPointToScreenPoint(*t->transform(), centre(t->hrefInfos()[1].boxes.at(0))).value();
    run("clickX, clickY = " + std::to_string(screen.x) + ", " + std::to_string(screen.y));
    run(R"lua(
        heard = {}
        local d = Engine.EventSystems.PointerEventData.New()
        d.position = Engine.Vector2.New(clickX, clickY)
        text:OnPointerClick(d)
        assert(#heard == 1 and heard[1] == "new 2", table.concat(heard, ","))
        -- Without an event, a click on a link reaches nobody.
        text.onLinkClick = nil
        assert(text.onLinkClick == nil)
        text:OnPointerClick(d)
        assert(#heard == 1)
    )lua");
}

// A Lua listener's error ends the invocation and reaches the caller (the event system, which logs
// it) with the Lua message.
TEST_F(LinkTextScriptTest, ALuaListenersErrorReachesTheCaller) {
    // The failing listener is added first, so the other one could set heard to 1 only if the
    // invocation went on after the error.
    run(R"lua(
        text = addText(GameLib.ui.LinkImageTextII, '<a href=x u=0 ucolor=#000000>one</a>')
        heard = 0
        text.onLinkClick:AddListener(function(n) error("listener broke") end)
        text.onLinkClick:AddListener(function(n) heard = n end)
    )lua");
    rebuild();
    auto* t = component<GameLib::ui::LinkImageTextII>();
    const engine::Rect& r = t->hrefInfos().at(0).boxes.at(0);
    try {
        // One unit in from the box's corner, so the hit does not depend on how its edges are
        // treated.
        t->clickAt({r.x + 1, r.y + 1});
        ADD_FAILURE() << "the listener's error did not come back";
    } catch (const engine::script::ScriptError& e) {
        // Searched for rather than compared whole, since Lua's error puts the chunk name and line
        // in front of a string message.
        EXPECT_NE(std::string(e.what()).find("listener broke"), std::string::npos) << e.what();
    }
    EXPECT_EQ(number("heard"), 0);
}

}  // namespace
