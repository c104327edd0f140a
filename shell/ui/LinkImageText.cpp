/*
 * Turns link and image markup into plain laid-out text whose links can be clicked. Marking the
 * vertices dirty parses the text into output text, link records and image indices; the mesh build
 * lays that output out and measures the link boxes, and a click is tested against those boxes. The
 * parse empties the boxes, so a link has none until the next mesh build.
 */
#include "shell/ui/LinkImageText.h"

#include <algorithm>

#include "engine/core/RectTransform.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScreenPoint.h"
#include "shell/ui/RichTextLayout.h"
#include "shell/ui/RichTextMesh.h"
#include "shell/ui/Utf16.h"

namespace GameLib::ui {

using engine::ui::VertexLayout;

std::u16string LinkImageText::s_TextBuilder;

LinkImageText::LinkImageText() : m_OnHrefClick(std::make_shared<HrefClickEvent>()) {}

void LinkImageText::setVerticesDirty() {
    Text::setVerticesDirty();
    UpdateQuadImage();
}

std::u16string LinkImageText::GetOutputText(std::u16string_view text) {
    parseLinkRecords(text, s_TextBuilder, m_HrefInfos);
    // Returns a copy, because the builder is static and the next parse by another instance
    // overwrites it.
    return s_TextBuilder;
}

void LinkImageText::UpdateQuadImage() {
    input_.clear();
    appendUtf16(text(), input_);
    std::u16string output = GetOutputText(input_);
    m_OutputText.clear();
    appendUtf8(output, m_OutputText);
    indexImagesFull(output, m_ImagesVertexIndex);
}

void LinkImageText::onPopulateMesh(engine::ui::VertexHelper& toFill) {
    // Its indices count every code unit, so its text is always laid out in the full layout.
    layOutInto(*this, m_OutputText, VertexLayout::Full, toFill);
    hideImagePlaceholders(toFill, m_ImagesVertexIndex, m_positionList);
    // The ranges are inclusive vertex indices: a two-unit link text at position 3 spans vertices
    // 12 to 19.
    for (HrefInfo& h : m_HrefInfos) measureLineBoxes(toFill, h.startIndex, h.endIndex, h.boxes);
    engine::ui::UIVertex dash[4];
    // Boxes are measured before this exit, so without a dash quad the links lose their underlines
    // but keep their hit boxes.
    if (!generateDash(*this, dash, VertexLayout::Full)) return;
    for (const HrefInfo& h : m_HrefInfos)
        if (h.hasUnderline) addUnderline(toFill, h.boxes, h.color, dash, m_TempVerts);
}

float LinkImageText::preferredWidth() {
    return std::min(measureWidth(*this, m_OutputText),
                    rectTransform() ? rectTransform()->rect().width : 0.0f);
}

float LinkImageText::preferredHeight() {
    return measureHeight(*this, m_OutputText);
}

int LinkImageText::clickAt(engine::Vec2 localPoint) {
    int link = hitLink(m_HrefInfos, localPoint);
    if (link > 0 && m_OnHrefClick) m_OnHrefClick->invoke(link);
    return link;
}

void LinkImageText::OnPointerClick(engine::ui::PointerEventData& eventData) {
    engine::Vec2 local =
        engine::ui::screenPointToLocalPoint(*transform(), eventData.position, eventData.pressEventCamera())
            .value_or(engine::Vec2{0, 0});
    clickAt(local);
}

}  // namespace GameLib::ui
