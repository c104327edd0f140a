/*
 * Checks how local URLs are taken apart, with no file system involved. One pair of tests covers
 * "file" URLs and the absolute path they name, another covers "jar:file" URLs and their split into
 * package path and entry name. Most tests run over a table, and malformed input has to throw
 * UrlError.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/net/LocalUrl.h"

namespace engine::test {
namespace {

// Text without a valid scheme gives an empty string and no error. For a "jar" URL only the outer
// scheme counts.
TEST(LocalUrl, SchemesAreLowerCasedAndNeedALetterFirst) {
    EXPECT_EQ(urlScheme("file:///a"), "file");
    EXPECT_EQ(urlScheme("JAR:file:///a!/b"), "jar");
    EXPECT_EQ(urlScheme("https://host/x"), "https");
    EXPECT_EQ(urlScheme("/abs/path"), "");
    EXPECT_EQ(urlScheme(":nothing"), "");
    EXPECT_EQ(urlScheme("1http://x"), "");
    EXPECT_EQ(urlScheme("a b://x"), "");
}

TEST(LocalUrl, FileUrlsGiveTheirAbsolutePath) {
    struct Case {
        const char* url;
        const char* path;
    } cases[] = {
        {"file:///data/app/Game.lua", "/data/app/Game.lua"},
        {"file:////data/app/Game.lua", "/data/app/Game.lua"},  // "file:///" joined with an absolute path
        {"file://localhost/data/x", "/data/x"},
        {"FILE:///data/x", "/data/x"},
        {"file:///with space/100%25.txt", "/with space/100%25.txt"},  // taken literally
        {"file:///", "/"},
    };
    // Extra leading slashes shrink to one, the host "localhost" is dropped, and "%25" stays as it
    // is because nothing is decoded.
    for (const auto& c : cases) EXPECT_EQ(filePathOfUrl(c.url), c.path) << c.url;
}

TEST(LocalUrl, MalformedFileUrlsAreRejected) {
    for (const char* url : {"", "file:/data/x", "file://", "file://relative/x", "file://server/share/x",
                            "file://localhost", "http:///data/x", "/data/x"}) {
        EXPECT_THROW(filePathOfUrl(url), UrlError) << url;
    }
    EXPECT_THROW(filePathOfUrl(std::string("file:///a\0b", 11)), UrlError);
}

// A "!" alone does not split, so "/a!b.apk" stays whole, and a second "!/" belongs to the entry
// name. Slashes at the start of the entry are dropped.
TEST(LocalUrl, PackageUrlsSplitAtTheFirstBangSlash) {
    struct Case {
        const char* url;
        const char* package;
        const char* entry;
    } cases[] = {
        {"jar:file:///data/app/base.apk!/assets/gamelua/Game.lua", "/data/app/base.apk",
         "assets/gamelua/Game.lua"},
        {"jar:file:///a!b.apk!/assets/x", "/a!b.apk", "assets/x"},
        {"jar:file:///a.apk!/inner.jar!/x", "/a.apk", "inner.jar!/x"},
        {"jar:file:///a.apk!//assets/x", "/a.apk", "assets/x"},
        {"JAR:FILE://localhost/a.apk!/x", "/a.apk", "x"},
    };
    for (const auto& c : cases) {
        PackageUrl parsed = PackageUrl::parse(c.url);
        EXPECT_EQ(parsed.packagePath, c.package) << c.url;
        EXPECT_EQ(parsed.entry, c.entry) << c.url;
    }
    // A URL made by toString has to parse back into the same two parts.
    PackageUrl made{"/data/app/base.apk", "assets/gamelua/Game.lua"};
    PackageUrl again = PackageUrl::parse(made.toString());
    EXPECT_EQ(again.packagePath, made.packagePath);
    EXPECT_EQ(again.entry, made.entry);
}

TEST(LocalUrl, MalformedPackageUrlsSayWhatIsWrong) {
    struct Case {
        const char* url;
        const char* says;
    } cases[] = {
        {"file:///a.apk!/x", "not a jar URL"},
        {"jar:file:///a.apk", "no \"!/\""},
        {"jar:file:///a.apk!", "no \"!/\""},
        {"jar:file:///a.apk!/", "names no entry"},
        {"jar:file:///a.apk!///", "names no entry"},
        {"jar:file://!/x", "local file URL"},
        {"jar:file://rel/a.apk!/x", "local file URL"},
        {"jar:http://host/a.apk!/x", "local file URL"},
        {"jar:!/x", "local file URL"},
    };
    for (const auto& c : cases) {
        try {
            PackageUrl::parse(c.url);
            // Reached only when parse did not throw.
            ADD_FAILURE() << c.url << " was accepted";
        } catch (const UrlError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.url << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace engine::test
