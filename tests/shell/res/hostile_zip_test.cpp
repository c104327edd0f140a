#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "tests/shell/res/UnzipFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::test::bytesOf;
using engine::test::ZipEntry;
using restest::finish;
using restest::textOf;
using restest::zipBytes;

class HostileZipTest : public ::testing::Test {
protected:
    restest::UnzipEngine engine;
    testutil::TempDir dir;
    std::string out = dir.file("out") + "/";
    std::string outside = dir.file("outside");

    // Every file and folder below `root`, with the text of the files.
    static std::map<std::string, std::string> treeOf(const std::string& root) {
        std::map<std::string, std::string> tree;
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            std::string name = fs::relative(item.path(), root).string();
            tree[name] = item.is_symlink()     ? "link"
                         : item.is_directory() ? "folder"
                                               : textOf(item.path().string());
        }
        return tree;
    }
};

TEST_F(HostileZipTest, HostileArchivesFailAndWriteNothingOutside) {
    auto link = [&](const std::string& target, const std::string& at) {
        fs::create_directories(fs::path(out + at).parent_path());
        fs::create_symlink(target, out + at);
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        BytesUnzip::Bytes archive;
        const char* failureHas;
        std::vector<std::string> notWritten;  // below the temp folder
    };
    const Case cases[] = {
        {"a link to an outside folder at the entry's folder",
         [&] { link(outside + "/dir", "dirlink"); },
         zipBytes(dir, {{"dirlink/x.txt", bytesOf("x"), false}}),
         "symbolic link",
         {"outside/dir/x.txt"}},
        {"a link deeper in the entry's folders",
         [&] { link(outside + "/dir", "a/b/dirlink"); },
         zipBytes(dir, {{"a/b/dirlink/new/x.txt", bytesOf("x"), true}}),
         "symbolic link",
         {"outside/dir/new", "out/a/b/dirlink/new"}},
        {"a folder entry through a link",
         [&] { link(outside + "/dir", "dirlink"); },
         zipBytes(dir, {}, {"dirlink/made/"}),
         "symbolic link",
         {"outside/dir/made"}},
        {"a link to a folder of the extraction folder itself",
         [&] {
             fs::create_directories(out + "real");
             link(out + "real", "alias");
         },
         zipBytes(dir, {{"alias/x.txt", bytesOf("x"), false}}),
         "symbolic link",
         {"out/real/x.txt"}},
        {"a link as the last component",
         [&] { link(outside + "/file.txt", "file.txt"); },
         zipBytes(dir, {{"file.txt", bytesOf("through the link"), false}}),
         "symbolic link",
         {}},
        {"a dangling link as the last component",
         [&] { link(outside + "/absent.txt", "new.txt"); },
         zipBytes(dir, {{"new.txt", bytesOf("x"), false}}),
         "symbolic link",
         {"outside/absent.txt"}},
    };
    std::vector<std::string> lines;
    int id = engine.engine.log().subscribeThreaded(
        [&](const std::string& message, const std::string&, engine::LogType) { lines.push_back(message); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::remove_all(outside);
        dir.write("outside/file.txt", "untouched");
        fs::create_directories(outside + "/dir");
        c.prepare();
        const auto outsideBefore = treeOf(outside);
        lines.clear();
        BytesUnzip job(c.archive, out);
        ASSERT_EQ(finish(job), BytesUnzip::Failed);
        EXPECT_NE(job.failure().find(c.failureHas), std::string::npos) << job.failure();
        EXPECT_EQ(treeOf(outside), outsideBefore);
        for (const auto& name : c.notWritten) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "BytesUnzip: unpacking into " + out + " failed: " + job.failure());
    }
    engine.engine.log().unsubscribe(id);
}

TEST_F(HostileZipTest, TheExtractionFolderItselfMayBeALink) {
    fs::create_directories(dir.file("real"));
    fs::create_symlink(dir.file("real"), dir.file("out"));
    BytesUnzip job(zipBytes(dir, {{"sub/x.txt", bytesOf("x"), false}}), out);
    ASSERT_EQ(finish(job), BytesUnzip::Done) << job.failure();
    EXPECT_EQ(textOf(dir.file("real/sub/x.txt")), "x");
}

}  // namespace
