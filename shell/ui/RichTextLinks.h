#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "shell/ui/RichTextMarkup.h"

// Link and image records of the rich-text components and the parse that fills them.
namespace GameLib::ui {

// A link of LinkImageTextII: where its text lies in the output text and among the vertices of
// both layouts (compact: quads for drawn characters and image placeholders only; full: a quad for
// every code unit), its target, underline, and the hit boxes of the last mesh build.
struct HrefInfo {
    int matchIndex = 0;
    std::u16string matchTxt;
    int startIndex = 0;
    int startIndex2 = 0;
    int endIndex = 0;
    int endIndex2 = 0;
    std::string name;
    engine::Color32 color;
    bool hasUnderline = false;
    std::vector<engine::Rect> boxes;
};

// A link of the older LinkImageText, which knows the full layout only.
struct HrefInfoFull {
    int startIndex = 0;
    int endIndex = 0;
    std::string name;
    engine::Color32 color;
    bool hasUnderline = false;
    std::vector<engine::Rect> boxes;
};

// The output text of `input` into `builder`, and one record per link into `links` (cleared).
void parseLinkRecords(std::u16string_view input, std::u16string& builder, std::vector<HrefInfo>& links);
void parseLinkRecords(std::u16string_view input, std::u16string& builder, std::vector<HrefInfoFull>& links);

// Completes the compact ranges of `links` and lists the last vertex of every image placeholder of
// `outputText` in the compact (`images`) and full (`images2`) layouts. `drawn` is scratch.
void indexImagesAndLinks(std::u16string_view outputText, std::vector<HrefInfo>& links,
                         std::vector<int>& images, std::vector<int>& images2, DrawnIndex& drawn);
// The full-layout image list of the older component.
void indexImagesFull(std::u16string_view outputText, std::vector<int>& images);

}  // namespace GameLib::ui
