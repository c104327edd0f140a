/*
 * Checks the picture comparison and the test report that the player offers, by calling them
 * directly without starting a player. The comparison tests change one pixel of a plain picture, or
 * the picture's shape, and look at the verdict, the counts, the message and the difference
 * picture. The report tests turn a small hand-made run into JUnit XML, first as text and then as a
 * file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/gfx/Texture.h"
#include "player/ImageCompare.h"
#include "player/TestReport.h"

namespace player {
namespace {

engine::Texture picture(int w, int h, engine::Color32 fill) {
    return engine::Texture(w, h, std::vector<engine::Color32>(static_cast<size_t>(w * h), fill));
}

TEST(ImageCompare, DecidesByTheLargestChannelDifference) {
    const engine::Color32 grey{100, 100, 100, 255};
    struct {
        engine::Color32 changed;  // pixel (1, 0) of the frame
        // The largest difference that still counts as equal: a channel that is off by 4 passes at
        // 4 and fails at 3.
        int tolerance;
        bool equal;
        int largest;
    } cases[] = {
        {grey, 0, true, 0},
        {{104, 100, 100, 255}, 4, true, 4},
        {{104, 100, 100, 255}, 3, false, 4},
        {{100, 100, 100, 250}, 4, false, 5},  // alpha counts
        {{100, 0, 100, 255}, 254, true, 100},
    };
    for (const auto& c : cases) {
        engine::Texture frame = picture(3, 2, grey);
        frame.setPixel(1, 0, c.changed);
        ImageComparison result = compareImages(frame, picture(3, 2, grey), c.tolerance);
        EXPECT_EQ(result.equal, c.equal) << c.tolerance;
        // The largest difference is reported even when it is within the tolerance, while the pixel
        // count below covers only pixels beyond it.
        EXPECT_EQ(result.largestDifference, c.largest);
        EXPECT_EQ(result.differingPixels, c.equal ? 0 : 1);
        if (c.equal) {
            EXPECT_EQ(result.difference, nullptr);
            EXPECT_EQ(result.message, "");
        } else {
            // In a picture 3 wide, pixel (1, 0) has index 0 * 3 + 1 = 1. Index 0 is an unchanged
            // neighbour, whose grey of 100 is dimmed to 25 with its alpha still 255.
            ASSERT_NE(result.difference, nullptr);
            // The differing pixel stands out in red; the others are a dimmed copy.
            EXPECT_EQ(result.difference->pixels()[1].g, 0);
            EXPECT_GE(result.difference->pixels()[1].r, 128);
            EXPECT_EQ(result.difference->pixels()[0], (engine::Color32{25, 25, 25, 255}));
            EXPECT_NE(result.message.find("1 of 6 pixels differ by more than " + std::to_string(c.tolerance)),
                      std::string::npos)
                << result.message;
        }
    }
}

TEST(ImageCompare, ASizeThatDiffersIsReportedWithoutADifferencePicture) {
    // Both pictures have 8 pixels of the same colour, and a tolerance of 255 would accept any
    // colour, so only the shape can cause the failure.
    ImageComparison result = compareImages(picture(4, 2, {}), picture(2, 4, {}), 255);
    EXPECT_FALSE(result.equal);
    EXPECT_EQ(result.difference, nullptr);
    EXPECT_EQ(result.message, "size 4x2 differs from the reference's 2x4");
}

TEST(TestReport, JunitNamesEveryCheckAndCarriesFailures) {
    TestRun run;
    run.suite = "menu & <shop>";
    // The names and the message hold quotes, angle brackets and a newline, which must be escaped
    // inside XML attributes. A raw newline there would be read back as a space, hence the &#10;
    // expected below.
    run.checks = {{"opens", true, "", 0.5}, {"buys \"gem\"", false, "got 'none'\nwanted <gem>", 1.25}};
    // The suite's time is this value and not the sum of its checks: 0.5 + 1.25 would give 1.750,
    // but 2.000 is expected.
    run.seconds = 2;
    const std::string xml = junitXml(run);
    for (const char* part :
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
          "<testsuite name=\"menu &amp; &lt;shop&gt;\" tests=\"2\" failures=\"1\" errors=\"0\" "
          "time=\"2.000\">",
          "<testcase classname=\"menu &amp; &lt;shop&gt;\" name=\"opens\" time=\"0.500\"/>",
          "<testcase classname=\"menu &amp; &lt;shop&gt;\" name=\"buys &quot;gem&quot;\" time=\"1.250\">\n"
          "    <failure message=\"got &apos;none&apos;&#10;wanted &lt;gem&gt;\">",
          "</testsuite>\n"}) {
        EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
    }
    EXPECT_FALSE(run.passed());
}

TEST(TestReport, WritesIntoAFolderItMakes) {
    auto folder = std::filesystem::temp_directory_path() / ("report-test-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left, so that the folders
    // really have to be made.
    std::filesystem::remove_all(folder);
    TestRun run;
    run.suite = "s";
    ASSERT_TRUE(writeJunitXml(run, (folder / "deep" / "r.xml").string()));
    std::ifstream in(folder / "deep" / "r.xml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), junitXml(run));
    // r.xml is now a file, so no folder of that name can be made for x. The failure must come back
    // as false.
    EXPECT_FALSE(writeJunitXml(run, (folder / "deep" / "r.xml" / "x").string()))
        << "a file in place of a folder";
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace player
