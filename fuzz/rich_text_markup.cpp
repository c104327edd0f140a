// Rich-text markup from scripts: an output text, link records that point into it, and image
// indices in both layouts, for any bytes.
#include <cstdint>
#include <string_view>

#include "shell/ui/RichTextLinks.h"
#include "shell/ui/Utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace GameLib::ui;
    std::u16string input = toUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    static std::u16string builder;
    std::vector<HrefInfo> links;
    std::vector<int> images, images2;
    DrawnIndex drawn;
    parseLinkRecords(input, builder, links);
    indexImagesAndLinks(builder, links, images, images2, drawn);
    if (builder.size() > input.size()) __builtin_trap();
    for (const HrefInfo& h : links) {
        if (std::u16string_view(builder).substr(h.matchIndex, h.matchTxt.size()) != h.matchTxt)
            __builtin_trap();
        if (h.endIndex2 != static_cast<int>(h.matchIndex + h.matchTxt.size()) * 4 - 1) __builtin_trap();
        if (h.endIndex - h.startIndex > h.endIndex2 - h.startIndex2) __builtin_trap();
    }
    // Drawn indices may be negative (a tag that swallows a placeholder), so corners are taken mod 4.
    auto corner = [](int v) { return ((v % 4) + 4) % 4; };
    for (size_t k = 0; k < images.size(); ++k)
        if (corner(images[k]) != 3 || corner(images2[k]) != 3 || images[k] > images2[k]) __builtin_trap();
    return 0;
}
