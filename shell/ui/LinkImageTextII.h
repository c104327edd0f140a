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

// A UI text whose markup carries clickable links (<a href=T u=0|1 ucolor=#RRGGBB>text</a>) and
// inline image placeholders (<quad name=N size=S width=W/>). The text generator lays out the
// output text (links replaced by their text); the mesh build hides the placeholders and reports
// their positions, measures a hit box per line of every link and underlines the links that ask
// for it. A click on a link invokes onLinkClick with its 1-based number; a click elsewhere ends
// here or, with setIsSwallow(false), goes to the object below.
class LinkImageTextII : public engine::ui::Text,
                        public engine::ui::IPointerClickHandler,
                        public engine::ui::IPointerDownHandler,
                        public engine::ui::IPointerUpHandler {
public:
    using HrefInfo = GameLib::ui::HrefInfo;

    LinkImageTextII();
    const char* typeName() const override { return "LinkImageTextII"; }

    // The base notification, then a parse of the whole text.
    void setVerticesDirty() override;
    // Parses the current text: output text, link records, image indices.
    void UpdateQuadImage();
    // The output text of `text` (each link replaced by its text); refills m_HrefInfos.
    virtual std::u16string GetOutputText(std::u16string_view text);
    static engine::Color HexToColor(std::optional<std::u16string_view> hexStr) { return hexToColor(hexStr); }

    // Measured on the output text: the width unwrapped but no more than the rectangle's, the
    // height wrapped at the rectangle's width.
    float preferredWidth() override;
    float preferredHeight() override;

    // The link under the click, or the pass-on of a miss. The point is taken in local space with
    // the press's camera; a point that cannot be converted is tested as (0, 0).
    void OnPointerClick(engine::ui::PointerEventData& eventData);
    // Taken so that presses on the text end here; nothing else happens.
    void OnPointerDown(engine::ui::PointerEventData&) {}
    void OnPointerUp(engine::ui::PointerEventData&) {}
    void onPointerClick(engine::ui::PointerEventData& eventData) override { OnPointerClick(eventData); }
    void onPointerDown(engine::ui::PointerEventData& eventData) override { OnPointerDown(eventData); }
    void onPointerUp(engine::ui::PointerEventData& eventData) override { OnPointerUp(eventData); }

    void setIsSwallow(bool swallow) { _isSwallow = swallow; }
    bool isSwallow() const { return _isSwallow; }
    // Null is allowed and means no listeners.
    const std::shared_ptr<HrefClickEventII>& onLinkClick() const { return m_OnHrefClick; }
    void setOnLinkClick(std::shared_ptr<HrefClickEventII> e) { m_OnHrefClick = std::move(e); }

    // The link whose boxes hold `localPoint` (1-based), or 0; invokes onLinkClick when one does
    // (a listener's exception reaches the caller).
    int clickAt(engine::Vec2 localPoint);

    const std::string& outputText() const { return m_OutputText; }
    const std::vector<HrefInfo>& hrefInfos() const { return m_HrefInfos; }
    const std::vector<int>& imagesVertexIndex() const { return m_ImagesVertexIndex; }
    const std::vector<int>& imagesVertexIndex2() const { return m_ImagesVertexIndex2; }

    std::vector<engine::Vec2> m_positionList;
    // Kept for scripts that load the images; the component never calls it.
    std::function<engine::GameObject*(const std::string&)> funLoadSprite;
    // Kept for scripts; the component does not use it.
    int textHeight = 22;

protected:
    void onPopulateMesh(engine::ui::VertexHelper& toFill) override;

private:
    std::string m_OutputText;
    int outputUnits_ = 0;  // length of the output text in UTF-16 units
    std::vector<int> m_ImagesVertexIndex;
    std::vector<int> m_ImagesVertexIndex2;
    std::vector<HrefInfo> m_HrefInfos;
    static std::u16string s_TextBuilder;
    bool _isSwallow = true;
    std::shared_ptr<HrefClickEventII> m_OnHrefClick;
    engine::ui::UIVertex m_TempVerts[4];
    std::u16string input_;  // the text as UTF-16, kept to spare an allocation per parse
    DrawnIndex drawn_;
};

}  // namespace GameLib::ui
