/*
 * Does the same work for a generator that may emit either of two vertex layouts. The parse
 * prepares image indices and link ranges for both, since the layout is known only once the mesh
 * build has the generated vertices; that build then picks one set and measures the link boxes from
 * it. Clicks read those boxes, and a miss may go on to the object below.
 */
#include "shell/ui/LinkImageTextII.h"

#include <algorithm>

#include "engine/core/RectTransform.h"
#include "engine/ui/ScreenPoint.h"
#include "shell/ui/PassEvent.h"
#include "shell/ui/RichTextLayout.h"
#include "shell/ui/RichTextMesh.h"
#include "shell/ui/Utf16.h"

namespace GameLib::ui {

std::u16string LinkImageTextII::s_TextBuilder;

LinkImageTextII::LinkImageTextII() : m_OnHrefClick(std::make_shared<HrefClickEventII>()) {}

void LinkImageTextII::setVerticesDirty() {
    Text::setVerticesDirty();
    UpdateQuadImage();
}

std::u16string LinkImageTextII::GetOutputText(std::u16string_view text) {
    parseLinkRecords(text, s_TextBuilder, m_HrefInfos);
    return s_TextBuilder;
}

void LinkImageTextII::UpdateQuadImage() {
    input_.clear();
    appendUtf16(text(), input_);
    std::u16string output = GetOutputText(input_);
    // Counted in UTF-16 units before the conversion to UTF-8, whose byte length would differ for
    // non-ASCII text; the mesh build compares it with the vertex count.
    outputUnits_ = static_cast<int>(output.size());
    m_OutputText.clear();
    appendUtf8(output, m_OutputText);
    // Must follow GetOutputText, which refills the link records: this step reads their matchIndex
    // and matchTxt to complete the compact ranges.
    indexImagesAndLinks(output, m_HrefInfos, m_ImagesVertexIndex, m_ImagesVertexIndex2, drawn_);
}

void LinkImageTextII::onPopulateMesh(engine::ui::VertexHelper& toFill) {
    layOutInto(*this, m_OutputText, std::nullopt, toFill);
    bool compact = usesCompactLayout(toFill.currentVertCount(), static_cast<size_t>(outputUnits_));
    hideImagePlaceholders(toFill, compact ? m_ImagesVertexIndex : m_ImagesVertexIndex2, m_positionList);
    // For output "x yz" with the link "yz", the compact range is 4 to 11, as the space has no
    // quad, and the full range is 8 to 15.
    for (HrefInfo& h : m_HrefInfos) {
        if (compact)
            measureLineBoxes(toFill, h.startIndex, h.endIndex, h.boxes);
        else
            measureLineBoxes(toFill, h.startIndex2, h.endIndex2, h.boxes);
    }
    engine::ui::UIVertex dash[4];
    if (!generateDash(*this, dash)) return;
    for (const HrefInfo& h : m_HrefInfos)
        if (h.hasUnderline) addUnderline(toFill, h.boxes, h.color, dash, m_TempVerts);
}

float LinkImageTextII::preferredWidth() {
    return std::min(measureWidth(*this, m_OutputText),
                    rectTransform() ? rectTransform()->rect().width : 0.0f);
}

float LinkImageTextII::preferredHeight() {
    return measureHeight(*this, m_OutputText);
}

int LinkImageTextII::clickAt(engine::Vec2 localPoint) {
    int link = hitLink(m_HrefInfos, localPoint);
    if (link > 0 && m_OnHrefClick) m_OnHrefClick->invoke(link);
    return link;
}

void LinkImageTextII::OnPointerClick(engine::ui::PointerEventData& eventData) {
    engine::Vec2 local =
        engine::ui::screenPointToLocalPoint(*transform(), eventData.position, eventData.pressEventCamera())
            .value_or(engine::Vec2{0, 0});
    // clickAt runs first in either mode, so a hit always notifies the listeners and is not passed
    // on.
    if (clickAt(local) == 0 && !_isSwallow)
        PassEvent<engine::ui::IPointerClickHandler>(eventData,
                                                    engine::ui::ExecuteEvents::pointerClickHandler);
}

}  // namespace GameLib::ui
