#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/boot/ConfigXml.h"
#include "tests/engine/assets/TempDir.h"

using LuaFramework::ConfigXml;
using ::testing::HasSubstr;

namespace {

struct ValueCase {
    const char* xml;
    const char* luaPath;
};

// GoogleTest finds this by argument lookup and prints the XML for a failing case instead of the
// struct's raw bytes.
void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << c.xml;
}

class ConfigXmlValue : public testing::TestWithParam<ValueCase> {};

// The flag and warning are checked for all cases, so a config without luaPath still counts as
// read.
TEST_P(ConfigXmlValue, IsTheInnerMarkupWithoutCommentsOrInstructions) {
    ConfigXml config = ConfigXml::parse(GetParam().xml);
    EXPECT_TRUE(config.read);
    EXPECT_EQ(config.warning, "");
    EXPECT_EQ(config.luaPath, GetParam().luaPath);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigXmlValue,
    testing::Values(
        ValueCase{"<config><luaPath>/p/</luaPath></config>", "/p/"},
        ValueCase{"<config><luaPath><!--c-->/p/</luaPath></config>", "/p/"},
        ValueCase{"<config><luaPath>/a/<!-- old: /b/ -->b/<?note x?></luaPath></config>", "/a/b/"},
        // Nested elements stay markup, as the content holds them.
        ValueCase{"<config><luaPath>/lua/<b>x</b></luaPath></config>", "/lua/<b>x</b>"},
        // Character data reads as its text.
        ValueCase{"<config><luaPath>/R&amp;D/<![CDATA[<x>]]></luaPath></config>", "/R&D/<x>"},
        // The first element of the name, wherever it sits.
        ValueCase{"<c><a><luaPath>/deep/</luaPath></a><luaPath>/later/</luaPath></c>", "/deep/"},
        ValueCase{"<config><resPath>/r/</resPath></config>", ""},
        ValueCase{"<?xml version=\"1.0\"?><!-- top --><config><luaPath>/p/</luaPath></config>", "/p/"}));

TEST(ConfigXml, ReadsTheThreeValuesFromAFile) {
    testutil::TempDir dir;
    std::string path = dir.write("config.xml",
                                 "<config><luaPath>/l/</luaPath><resPath>/r/</resPath>"
                                 "<luaFrameworkPath>/f/</luaFrameworkPath></config>");
    ConfigXml config = ConfigXml::readFile(path);
    EXPECT_TRUE(config.read);
    EXPECT_EQ(config.luaPath, "/l/");
    EXPECT_EQ(config.resPath, "/r/");
    EXPECT_EQ(config.luaFrameworkPath, "/f/");
}

TEST(ConfigXml, UnusableFilesGiveOneLineAndNoValues) {
    testutil::TempDir dir;
    std::string big(ConfigXml::maxFileSize + 1, ' ');
    struct Case {
        std::string path;
        const char* warning;  // empty: silent
    };
    std::filesystem::create_directories(dir.file("folder/config.xml"));
    const Case cases[] = {
        {dir.file("missing.xml"), ""},
        {dir.file("folder/config.xml"), "is not a regular file, defaults apply"},
        {"/dev/zero", "is not a regular file, defaults apply"},
        {dir.write("big.xml", "<config><luaPath>/p/</luaPath></config>" + big),
         "is larger than 1048576 bytes"},
        {dir.write("cut.xml", "<config><luaPath>/x/</luaPath"), "is not readable: "},
        {dir.write("empty.xml", ""), "is not readable: "},
    };
    for (const Case& c : cases) {
        ConfigXml config = ConfigXml::readFile(c.path);
        EXPECT_FALSE(config.read) << c.path;
        EXPECT_EQ(config.luaPath, "") << c.path;
        if (*c.warning) {
            EXPECT_THAT(config.warning, HasSubstr(c.path + " " + c.warning));
            EXPECT_EQ(config.warning.find('\n'), std::string::npos);
        } else {
            EXPECT_EQ(config.warning, "") << c.path;
        }
    }
}

}  // namespace
