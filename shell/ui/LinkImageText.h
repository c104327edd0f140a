#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Text.h"
#include "shell/ui/HrefClickEventII.h"
#include "shell/ui/RichTextLinks.h"

namespace engine {
class GameObject;
}

namespace GameLib::ui {

// The older rich-text component: the same markup, links, images and underlines as
// LinkImageTextII, with the full vertex layout only (its text is always laid out that way), and
// a click that misses every link is dropped.
class LinkImageText : public engine::ui::Text, public engine::ui::IPointerClickHandler {
public:
    using HrefInfo = HrefInfoFull;

    LinkImageText();
    const char* typeName() const override { return "LinkImageText"; }

    void setVerticesDirty() override;
    void UpdateQuadImage();
    virtual std::u16string GetOutputText(std::u16string_view text);
    static engine::Color HexToColor(std::optional<std::u16string_view> hexStr) { return hexToColor(hexStr); }

    float preferredWidth() override;
    float preferredHeight() override;

    const std::shared_ptr<HrefClickEvent>& onLinkClick() const { return m_OnHrefClick; }
    void setOnLinkClick(std::shared_ptr<HrefClickEvent> e) { m_OnHrefClick = std::move(e); }

    // The link under the click; a miss is dropped.
    void OnPointerClick(engine::ui::PointerEventData& eventData);
    void onPointerClick(engine::ui::PointerEventData& eventData) override { OnPointerClick(eventData); }
    int clickAt(engine::Vec2 localPoint);

    const std::string& outputText() const { return m_OutputText; }
    const std::vector<HrefInfo>& hrefInfos() const { return m_HrefInfos; }
    const std::vector<int>& imagesVertexIndex() const { return m_ImagesVertexIndex; }

    std::vector<engine::Vec2> m_positionList;
    std::function<engine::GameObject*(const std::string&)> funLoadSprite;
    int textHeight = 22;

protected:
    void onPopulateMesh(engine::ui::VertexHelper& toFill) override;

private:
    std::string m_OutputText;
    std::vector<int> m_ImagesVertexIndex;
    std::vector<HrefInfo> m_HrefInfos;
    static std::u16string s_TextBuilder;
    std::shared_ptr<HrefClickEvent> m_OnHrefClick;
    engine::ui::UIVertex m_TempVerts[4];
    std::u16string input_;
};

}  // namespace GameLib::ui
