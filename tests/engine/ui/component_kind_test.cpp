#include "UiFixture.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"

namespace engine::ui::test {

// Lookups by kind find exactly what a cast would: the class itself and what derives from it,
// live components only.
TEST_F(UiTest, LookupsByKindFindWhatACastWould) {
    GameObject* go = GameObject::createUI("Element");
    auto* image = go->addComponent<Image>();
    auto* mask = go->addComponent<RectMask2D>();
    GameObject* plain = GameObject::create("Plain");

    EXPECT_EQ(go->getComponent<Graphic>(), image);
    EXPECT_EQ(go->getComponent<Image>(), image);
    EXPECT_EQ(go->getComponent<Text>(), nullptr);
    EXPECT_EQ(go->getComponent<RectMask2D>(), mask);
    EXPECT_EQ(go->getComponent<Canvas>(), nullptr);
    EXPECT_EQ(go->getComponent<Behaviour>(), image);
    EXPECT_EQ(go->getComponents<Behaviour>().size(), 2u);
    EXPECT_EQ(go->getComponent<RectTransform>(), go->rectTransform());
    EXPECT_EQ(plain->getComponent<RectTransform>(), nullptr);
    EXPECT_EQ(plain->rectTransform(), nullptr);

    GameObject::destroy(image);
    EXPECT_EQ(go->getComponent<Graphic>(), nullptr);
    EXPECT_EQ(go->getComponent<Behaviour>(), mask);
}

}  // namespace engine::ui::test
