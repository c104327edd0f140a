/*
 * Table-driven checks of the two steps that turn link markup into vertex ranges, and of the colour
 * conversion used with them. Each markup case goes through parseLinkRecords, which strips link
 * tags and records the links, and then indexImagesAndLinks, which works on that stripped text and
 * those records, so the order of the two calls matters. Expected ranges are given twice, for a
 * full layout with a quad per UTF-16 code unit and a compact one that leaves out whitespace and
 * tags. No text is laid out here; the indices are checked as plain numbers. A second test covers
 * hex parsing, its fallback to white, and rounding to bytes.
 */
#include <gtest/gtest.h>

#include <optional>

#include "shell/ui/RichTextLinks.h"
#include "shell/ui/Utf16.h"

namespace GameLib::ui {
namespace {

using engine::Color32;

// Expected values of one parsed link, compared field by field with an HrefInfo. Both ranges count
// vertices, four to a quad, and include their last vertex.
struct Link {
    // Position in the output text, after link tags are removed, in UTF-16 code units. In "ab cd"
    // built from two links the second starts at 3, and a link after one emoji starts at 2.
    int matchIndex;
    // The text between the link tags, with any inner tags and placeholders kept.
    std::u16string matchTxt;
    std::string name;
    // True for u=1 and false for u=0. With u=2 the markup is no link at all and yields no record.
    bool hasUnderline;
    Color32 color;
    // Full layout: matchIndex * 4 to (matchIndex + length) * 4 - 1. For "now" at 3 that is 12 to
    // 23.
    int startIndex2, endIndex2;
    // Compact layout: whitespace and tags before the link are not counted, and each earlier
    // placeholder adds one quad. For "now" in "Go now!" two characters are drawn before it, giving
    // 8 to 19. A placeholder inside the link does not lengthen the range. A start can be negative:
    // in "a   b" the whole three-space run is taken from index 2, so the range is -4 to -1.
    int startIndex, endIndex;
};

struct ParseCase {
    const char* name;
    std::u16string input;
    // The input without the tags of recognised links; markup that fails to match stays in it
    // character for character.
    std::u16string output;
    std::vector<Link> links;
    // Each entry is the last vertex of a placeholder's quad. For the second image in a, Q, b, Q,
    // c, three quads come first here, giving 3 * 4 + 3 = 15; the full layout counts all 32 code
    // units before it, giving 131.
    std::vector<int> images;   // compact layout
    std::vector<int> images2;  // full layout
};

// A placeholder of 29 code units, long enough that a miscount shows.
const std::u16string Q = u"<quad name=a size=20 width=1/>";
// Has to equal Q.size(), since the expected full-layout indices are computed from it; the test
// asserts this before it runs a case.
constexpr int QL = 30;

// Builds a link in the one form the parser accepts: href, u, ucolor, single spaces, no quotes
// round the values. Arguments go in unchecked, so a case can pass a bad flag or colour; cases with
// other spacing, quoting or attribute order spell out their markup.
std::u16string link(std::u16string_view target, std::u16string_view u, std::u16string_view colour,
                    std::u16string_view text) {
    return u"<a href=" + std::u16string(target) + u" u=" + std::u16string(u) + u" ucolor=" +
           std::u16string(colour) + u">" + std::u16string(text) + u"</a>";
}

// 0x80 is 128; the markup carries no alpha, so 255 is expected.
const Color32 kOrange{255, 128, 0, 255};
const Color32 kBlack{0, 0, 0, 255};

// Near misses such as a quoted flag or a five-digit colour expect the output to equal the input
// and no links, so a looser pattern would fail them.
TEST(RichTextMarkup, ParsesLinksAndIndexesBothLayouts) {
    ASSERT_EQ(Q.size(), size_t(QL));
    const ParseCase cases[] = {
        {"no links", u"plain <b>text</b>\nhere", u"plain <b>text</b>\nhere", {}, {}, {}},
        {"the worked example",
         u"Go " + link(u"shop", u"1", u"#FF8000", u"now") + u"!",
         u"Go now!",
         {{3, u"now", "shop", true, kOrange, 12, 23, 8, 19}},
         {},
         {}},
        {"u=0 is a link without underline",
         link(u"x", u"0", u"#ff8000", u"ab"),
         u"ab",
         {{0, u"ab", "x", false, kOrange, 0, 7, 0, 7}},
         {},
         {}},
        {"u=2 is plain text",
         link(u"x", u"2", u"#FF8000", u"ab"),
         link(u"x", u"2", u"#FF8000", u"ab"),
         {},
         {},
         {}},
        {"quoted flag is plain text",
         u"<a href=x u=\"1\" ucolor=#FF8000>ab</a>",
         u"<a href=x u=\"1\" ucolor=#FF8000>ab</a>",
         {},
         {},
         {}},
        {"quoted colour is plain text",
         u"<a href=x u=1 ucolor=\"#FF8000\">ab</a>",
         u"<a href=x u=1 ucolor=\"#FF8000\">ab</a>",
         {},
         {},
         {}},
        {"target with a space is plain text",
         u"<a href=a b u=1 ucolor=#FF8000>ab</a>",
         u"<a href=a b u=1 ucolor=#FF8000>ab</a>",
         {},
         {},
         {}},
        {"attributes in another order are plain text",
         u"<a u=1 href=x ucolor=#FF8000>ab</a>",
         u"<a u=1 href=x ucolor=#FF8000>ab</a>",
         {},
         {},
         {}},
        {"five-digit colour is plain text",
         link(u"x", u"1", u"#FF800", u"ab"),
         link(u"x", u"1", u"#FF800", u"ab"),
         {},
         {},
         {}},
        {"two spaces between attributes are plain text",
         u"<a href=x  u=1 ucolor=#FF8000>ab</a>",
         u"<a href=x  u=1 ucolor=#FF8000>ab</a>",
         {},
         {},
         {}},
        {"link text spans a line break",
         u"a" + link(u"x", u"1", u"#000000", u"b\nc") + u"d",
         u"ab\ncd",
         // drawn index of 1 is 1; the line feed is not drawn, so L = 2
         {{1, u"b\nc", "x", true, kBlack, 4, 15, 4, 11}},
         {},
         {}},
        {"tags inside the link text stay in the output",
         link(u"x", u"0", u"#000000", u"<b>hi</b>"),
         u"<b>hi</b>",
         {{0, u"<b>hi</b>", "x", false, kBlack, 0, 35, 0, 7}},
         {},
         {}},
        {"the first closing tag ends a link, so links do not nest",
         u"<a href=x u=0 ucolor=#000000>a<a href=y u=0 ucolor=#000000>b</a>c</a>",
         u"a<a href=y u=0 ucolor=#000000>bc</a>",
         {{0, u"a<a href=y u=0 ucolor=#000000>b", "x", false, kBlack, 0, 31 * 4 - 1, 0, 7}},
         {},
         {}},
        {"two links, each counted in the output text",
         link(u"p", u"1", u"#000000", u"ab") + u" " + link(u"q", u"0", u"#000000", u"cd"),
         u"ab cd",
         {{0, u"ab", "p", true, kBlack, 0, 7, 0, 7}, {3, u"cd", "q", false, kBlack, 12, 19, 8, 15}},
         {},
         {}},
        {"Chinese text",
         u"点击" + link(u"x", u"1", u"#000000", u"这里") + u"！",
         u"点击这里！",
         {{2, u"这里", "x", true, kBlack, 8, 15, 8, 15}},
         {},
         {}},
        {"characters outside the BMP count two units",
         u"\U0001F600" + link(u"x", u"1", u"#000000", u"\U0001F600y"),
         u"\U0001F600\U0001F600y",
         {{2, u"\U0001F600y", "x", true, kBlack, 8, 19, 8, 19}},
         {},
         {}},
        {"the target is any run without > or whitespace",
         link(u"ui://shop?id=3&x=\"q\"", u"1", u"#000000", u"a"),
         u"a",
         {{0, u"a", "ui://shop?id=3&x=\"q\"", true, kBlack, 0, 3, 0, 3}},
         {},
         {}},
        {"an image before a link moves its compact start by one quad",
         Q + u"Go " + link(u"shop", u"1", u"#FF8000", u"now"),
         Q + u"Go now",
         {{QL + 3, u"now", "shop", true, kOrange, (QL + 3) * 4, (QL + 6) * 4 - 1, 12, 23}},
         {3},
         {3}},
        {"an image after the link's position does not move it",
         u"Go " + link(u"shop", u"1", u"#FF8000", u"now") + Q,
         u"Go now" + Q,
         {{3, u"now", "shop", true, kOrange, 12, 23, 8, 19}},
         {(5 + 0) * 4 + 3},
         {6 * 4 + 3}},
        {"an image inside a link is not counted in its length",
         u"Go " + link(u"shop", u"1", u"#FF8000", u"n" + Q + u"ow"),
         u"Go n" + Q + u"ow",
         {{3, u"n" + Q + u"ow", "shop", true, kOrange, 12, (3 + QL + 3) * 4 - 1, 8, 19}},
         {3 * 4 + 3},
         {4 * 4 + 3}},
        {"two images: each earlier placeholder adds a quad",
         u"a" + Q + u"b" + Q + u"c",
         u"a" + Q + u"b" + Q + u"c",
         {},
         {1 * 4 + 3, (2 + 1) * 4 + 3},
         {1 * 4 + 3, (2 + QL) * 4 + 3}},
        {"an image right at the link's drawn position comes before it",
         u"x" + link(u"t", u"0", u"#000000", Q + u"y"),
         u"x" + Q + u"y",
         {{1, Q + u"y", "t", false, kBlack, 4, (1 + QL + 1) * 4 - 1, 8, 11}},
         {1 * 4 + 3},
         {1 * 4 + 3}},
        {"a whitespace run from before a link into its text is subtracted whole",
         u"a " + link(u"x", u"0", u"#000000", u"  b"),
         u"a   b",
         {{2, u"  b", "x", false, kBlack, 8, 19, -4, -1}},
         {},
         {}},
        {"percent sizes and fractions in a placeholder",
         u"a<quad name=icon.png size=50% width=.5/>",
         u"a<quad name=icon.png size=50% width=.5/>",
         {},
         {7},
         {7}},
        {"white space in a target is ASCII white space",
         link(u"a\u3000b", u"0", u"#000000", u"c"),
         u"c",
         {{0, u"c", "a\u3000b", false, kBlack, 0, 3, 0, 3}},
         {},
         {}},
        {"digits of a placeholder are ASCII digits",
         u"a<quad name=i size=\u0663 width=1/>",
         u"a<quad name=i size=\u0663 width=1/>",
         {},
         {},
         {}},
        {"a placeholder without width is no image",
         u"a<quad name=i size=20/>",
         u"a<quad name=i size=20/>",
         {},
         {},
         {}},
    };
    // These are reused from case to case, so both functions must replace old contents. A case
    // without images that follows one with images would fail if entries were left behind.
    std::u16string builder;
    std::vector<HrefInfo> links;
    std::vector<int> images, images2;
    DrawnIndex drawn;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        parseLinkRecords(c.input, builder, links);
        EXPECT_EQ(toUtf8(builder), toUtf8(c.output));
        indexImagesAndLinks(builder, links, images, images2, drawn);
        EXPECT_EQ(images, c.images);
        EXPECT_EQ(images2, c.images2);
        // Stops the test on a mismatch, because the loop below indexes c.links by the position in
        // links.
        ASSERT_EQ(links.size(), c.links.size());
        for (size_t i = 0; i < links.size(); ++i) {
            const HrefInfo& h = links[i];
            const Link& e = c.links[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(h.matchIndex, e.matchIndex);
            EXPECT_EQ(toUtf8(h.matchTxt), toUtf8(e.matchTxt));
            EXPECT_EQ(h.name, e.name);
            EXPECT_EQ(h.hasUnderline, e.hasUnderline);
            EXPECT_EQ(h.color, e.color);
            EXPECT_EQ(h.startIndex2, e.startIndex2);
            EXPECT_EQ(h.endIndex2, e.endIndex2);
            EXPECT_EQ(h.startIndex, e.startIndex);
            EXPECT_EQ(h.endIndex, e.endIndex);
            // Boxes are measured from a built mesh, which neither call has.
            EXPECT_TRUE(h.boxes.empty());
        }
    }
}

// Digits of either case are accepted. A missing value, a wrong length or a non-hex digit gives
// opaque white instead of an error.
TEST(RichTextMarkup, HexToColorAndEightBitChannels) {
    struct Case {
        std::optional<std::u16string_view> hex;
        engine::Color color;
        Color32 bytes;
    } const cases[] = {
        {u"#FF8000", {1.0f, 128 / 255.0f, 0.0f, 1.0f}, {255, 128, 0, 255}},
        {u"#ff8000", {1.0f, 128 / 255.0f, 0.0f, 1.0f}, {255, 128, 0, 255}},
        {u"#0a0B7f", {10 / 255.0f, 11 / 255.0f, 127 / 255.0f, 1.0f}, {10, 11, 127, 255}},
        {std::nullopt, engine::Color::white(), {255, 255, 255, 255}},
        {u"#FF80", engine::Color::white(), {255, 255, 255, 255}},
        {u"#GG8000", engine::Color::white(), {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        engine::Color got = hexToColor(c.hex);
        EXPECT_EQ(got, c.color);
        // Converting back must restore the bytes in the string: "#0a0B7f" becomes 10/255, 11/255,
        // 127/255 and then 10, 11, 127 again.
        EXPECT_EQ(toColor32(got), c.bytes);
    }
    // Halves round to even, out-of-range channels clamp.
    EXPECT_EQ(toColor32({0.5f / 255.0f, 2.5f / 255.0f, -1.0f, 2.0f}), (Color32{0, 2, 0, 255}));
}

}  // namespace
}  // namespace GameLib::ui
