/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions. Each table row is turned
 * into UTF-16 and the result back into UTF-8, so malformed input has to come back as encoded
 * replacement characters, not as its original bytes. Unpaired surrogates, which the first
 * direction does not produce, are tested separately.
 */
#include "shell/ui/Utf16.h"

#include <gtest/gtest.h>

namespace GameLib::ui {
namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    std::string back;  // what the UTF-16 turns into again
};

// Each bad byte is one replacement character, as the text generator counts it.
TEST(Utf16, ConvertsAndReplacesMalformedSequences) {
    // E7 announces three bytes, so in E7 82 'z' both bytes are replaced and the 'z' survives.
    // Literals are split before a 'b' because a hex escape would take it as another digit.
    const Utf8Case cases[] = {
        {"ascii", "Go now!", u"Go now!", "Go now!"},
        {"two and three bytes", "é点", u"\u00e9\u70b9", "é点"},
        {"outside the BMP is two units", "\xF0\x9F\x98\x80x", u"\xD83D\xDE00x", "\xF0\x9F\x98\x80x"},
        {"stray continuation byte",
         "a\x80"
         "b",
         u"a\uFFFDb",
         "a\xEF\xBF\xBD"
         "b"},
        {"truncated sequence at the end", "a\xE7\x82", u"a\uFFFD\uFFFD", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"truncated sequence before ascii", "\xE7\x82z", u"\uFFFD\uFFFDz", "\xEF\xBF\xBD\xEF\xBF\xBDz"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"lead byte F5", "\xF5\x80", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string wide = toUtf16(c.utf8);
        EXPECT_EQ(wide, c.utf16);
        EXPECT_EQ(toUtf8(wide), c.back);
    }
}

// Covers a high half at the end of the text and a low half with none before it; the neighbouring
// letter has to survive.
TEST(Utf16, LoneSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(toUtf8(std::u16string{u'a', char16_t(0xD83D)}), "a\xEF\xBF\xBD");
    EXPECT_EQ(toUtf8(std::u16string{char16_t(0xDE00), u'b'}),
              "\xEF\xBF\xBD"
              "b");
}

}  // namespace
}  // namespace GameLib::ui
