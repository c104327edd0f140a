// Clicks on rich text fed through the engine's input, as the window feeds them.
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/ScreenPoint.h"
#include "shell/ui/LinkImageText.h"
#include "shell/ui/LinkImageTextII.h"
#include "tests/engine/ui/EventFixture.h"

namespace GameLib::ui {
namespace {

using namespace engine;
using namespace engine::ui;

std::string link(const std::string& target, int u, const std::string& text) {
    return "<a href=" + target + " u=" + std::to_string(u) + " ucolor=#FF8000>" + text + "</a>";
}

// A recorder behind the whole screen, and the text in front of it, 160 x 80 in the middle.
class LinkClickTest : public engine::ui::test::EventTest {
protected:
    void SetUp() override { target("Back", canvas, {200, 100}); }

    template <class T>
    T* makeText(const std::string& markup) {
        GameObject* go = element("Text", canvas, {160, 80});
        Engine::Scope scope(engine);
        T* t = go->addComponent<T>();
        t->setFontSize(16);
        t->setText(markup);
        t->onLinkClick()->addListener([this](int n) { heard.push_back(n); });
        updateCanvases(engine.world());
        return t;
    }

    // The centre of the pixel that holds the local point.
    Vec2 pixelCentre(const Component& c, Vec2 local) {
        Vec2 p = localPointToScreenPoint(*c.transform(), local).value();
        return {std::floor(p.x) + 0.5f, std::floor(p.y) + 0.5f};
    }

    void click(Vec2 screen) {
        input().setPointer(screen);
        frames();
        input().pressMouse(0);
        frames();
        input().releaseMouse(0);
        frames();
        input().setPointer({1, 1});
        frames(12);  // long enough that the next click is no double click
    }

    // What the object behind heard, but for the pointer passing over it on the way to (1, 1).
    std::vector<std::string> behind() {
        std::vector<std::string> seen = events();
        std::erase_if(seen, [](const std::string& e) { return e == "Back enter" || e == "Back exit"; });
        return seen;
    }

    std::vector<int> heard;
};

static Vec2 centre(const Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// Every box of every link, clicked at its centre pixel, reports the link's number: the second
// line of a wrapped link too, and the third link as 3. The object behind hears nothing.
TEST_F(LinkClickTest, ClicksAtTheBoxesReportTheLinkNumber) {
    const std::string markup = "Go " + link("a", 1, "first") + " and " + link("b", 0, "second") + " or " +
                               link("c", 1, "a third one wraps");
    auto* t = makeText<LinkImageTextII>(markup);
    const auto& links = t->hrefInfos();
    ASSERT_EQ(links.size(), 3u);
    ASSERT_EQ(links[2].boxes.size(), 2u) << "the third link wraps";
    events();
    std::vector<int> expected;
    for (size_t i = 0; i < links.size(); ++i) {
        for (const Rect& r : links[i].boxes) {
            click(pixelCentre(*t, centre(r)));
            expected.push_back(static_cast<int>(i) + 1);
        }
    }
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(behind(), std::vector<std::string>{});
}

struct MissCase {
    const char* name;
    bool legacy;
    std::optional<bool> swallow;
    std::vector<std::string> behind;
};

// A click on the text that hits no link: dropped by default, passed to the object below with
// setIsSwallow(false); the older component always drops it.
TEST_F(LinkClickTest, AMissIsSwallowedOrPassedBelow) {
    const MissCase cases[] = {
        {"default: swallowed", false, std::nullopt, {}},
        {"setIsSwallow(true)", false, true, {}},
        {"setIsSwallow(false): the object below", false, false, {"Back click1"}},
        {"the older component drops it", true, std::nullopt, {}},
    };
    for (const MissCase& c : cases) {
        SCOPED_TRACE(c.name);
        Component* t;
        if (c.legacy) {
            t = makeText<LinkImageText>("plain words " + link("a", 1, "link"));
        } else {
            auto* t2 = makeText<LinkImageTextII>("plain words " + link("a", 1, "link"));
            if (c.swallow) t2->setIsSwallow(*c.swallow);
            t = t2;
        }
        events();
        click(pixelCentre(*t, {0, -30}));  // inside the text's rectangle, below its only line
        EXPECT_TRUE(heard.empty());
        EXPECT_EQ(behind(), c.behind);
        GameObject::destroyImmediate(t->gameObject());
    }
}

// A listener that fails is one line in the log, and the click goes no further.
TEST_F(LinkClickTest, AFailingListenerIsLogged) {
    auto* t = makeText<LinkImageTextII>(link("a", 1, "link"));
    t->onLinkClick()->removeAllListeners();
    t->onLinkClick()->addListener([](int) { throw std::runtime_error("listener broke"); });
    t->onLinkClick()->addListener([this](int n) { heard.push_back(n); });
    std::vector<std::string> lines;
    int id = engine.log().subscribeThreaded(
        [&](const std::string& message, const std::string&, LogType) { lines.push_back(message); });
    click(pixelCentre(*t, centre(t->hrefInfos()[0].boxes.at(0))));
    engine.log().unsubscribe(id);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "pointer handler of LinkImageTextII: listener broke"),
              1);
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace GameLib::ui
