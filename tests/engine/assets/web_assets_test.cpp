// Asset-package and texture requests: over HTTP from shelldev http, and from local files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/AssetPackage.h"
#include "engine/assets/PackageWriter.h"
#include "engine/assets/WebAssets.h"
#include "engine/gfx/ImageCodec.h"
#include "tests/engine/net/HttpFixture.h"

namespace engine::test {
namespace {

// The single green pixel sits in the corner at (2, 1) of a 3 by 2 image, so swapped axes or
// flipped rows would move it. PNG is lossless, which lets the tests compare colours exactly.
std::vector<uint8_t> redGreenPng() {
    Texture texture(3, 2);
    texture.fill({255, 0, 0, 255});
    texture.setPixel(2, 1, {0, 255, 0, 255});
    return ImageCodec::encodePng(texture);
}

std::vector<uint8_t> smallPackage() {
    PackageWriter writer;
    writer.add("notes", EntryKind::Text, std::string_view("hello package"));
    writer.add("picture", EntryKind::Texture, redGreenPng());
    return writer.toBytes();
}

class WebAssetsTest : public HttpFixture {
protected:
    void SetUp() override {
        dir.write("pack.bin", smallPackage());
        dir.write("img/red.png", redGreenPng());
        dir.write("junk.bin", std::string("this is neither a package nor an image"));
    }
};

// One package is fetched plainly, with server options in the query, and from disk. Whatever the
// way, it must decode to the same entries, and asking the request for another content type must
// give null instead of failing.
TEST_F(WebAssetsTest, PackagesLoadFromEveryKindOfUrl) {
    for (const std::string& at :
         {url("/pack.bin"), url("/pack.bin?chunked=1&redirect=2"), "file://" + dir.file("pack.bin")}) {
        SCOPED_TRACE(at);
        auto request = sent(assetPackageRequest(at));
        ASSERT_TRUE(finish(*request));
        EXPECT_EQ(request->result(), WebResult::Success) << request->error();
        auto package = request->content<AssetPackage>();
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(package->loadText("notes"), "hello package");
        auto picture = package->loadTexture("picture");
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->getPixel(2, 1), (Color32{0, 255, 0, 255}));
        EXPECT_EQ(request->content<Texture>(), nullptr) << "a package request holds no texture";
    }
}

// The name must come out as "red" for all three URLs, so neither the query nor the directory may
// end up in it.
TEST_F(WebAssetsTest, TexturesAreDecodedAndNamedAfterTheUrl) {
    for (const std::string& at :
         {url("/img/red.png"), url("/img/red.png?rate=100000"), "file://" + dir.file("img/red.png")}) {
        SCOPED_TRACE(at);
        auto request = sent(textureRequest(at));
        ASSERT_TRUE(finish(*request));
        EXPECT_EQ(request->result(), WebResult::Success) << request->error();
        auto texture = request->content<Texture>();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width(), 3);
        EXPECT_EQ(texture->height(), 2);
        EXPECT_EQ(texture->getPixel(0, 0), (Color32{255, 0, 0, 255}));
        EXPECT_EQ(texture->getPixel(2, 1), (Color32{0, 255, 0, 255}));
        EXPECT_EQ(texture->name(), "red");
        // Decoding must not use up the downloaded bytes. The comparison encodes the image again,
        // so it relies on the encoder giving the same bytes each time.
        EXPECT_EQ(request->data(), redGreenPng()) << "the bytes stay readable";
    }
}

// The expected result tells how far a request got: ConnectionError when the transfer failed,
// ProtocolError for an HTTP error status, and DataProcessingError when the bytes arrived but could
// not be decoded. pack.bin is a valid package and still fails as a texture.
TEST_F(WebAssetsTest, FailedLoadsHoldNoContent) {
    // The cases own their requests through unique_ptr, so they stay in a plain array; a vector
    // filled from a braced list would have to copy them.
    struct Case {
        std::unique_ptr<WebRequest> request;
        WebResult result;
        const char* says;
    } cases[] = {
        {assetPackageRequest(url("/junk.bin")), WebResult::DataProcessingError, ""},
        {textureRequest(url("/junk.bin")), WebResult::DataProcessingError, "image 'junk'"},
        {textureRequest(url("/pack.bin")), WebResult::DataProcessingError, "image"},
        {assetPackageRequest(url("/pack.bin?status=404")), WebResult::ProtocolError, "404"},
        {textureRequest(url("/img/red.png?status=500")), WebResult::ProtocolError, "500"},
        {textureRequest(url("/img/red.png?drop=10")), WebResult::ConnectionError, ""},
        {assetPackageRequest(url("/pack.bin?stall=10")), WebResult::ConnectionError, "Request timeout"},
        {assetPackageRequest("file://" + dir.file("missing.bin")), WebResult::ConnectionError, "missing.bin"},
    };
    // All requests are sent before the first one is waited for, so the stalled one can run into
    // its timeout of 0.3 while the others proceed.
    for (auto& c : cases) {
        c.request->setTimeout(0.3);
        c.request->send();
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.request->url());
        ASSERT_TRUE(finish(*c.request));
        EXPECT_EQ(c.request->result(), c.result) << c.request->error();
        EXPECT_NE(c.request->error().find(c.says), std::string::npos) << c.request->error();
        EXPECT_EQ(c.request->content<AssetPackage>(), nullptr);
        EXPECT_EQ(c.request->content<Texture>(), nullptr);
    }
}

// The query and fragment have to go before the extension is looked for, or the dot in x=1.2 would
// count. Just the last extension is removed, so y.tar.jpg gives y.tar, and a dot that begins the
// file name does not start an extension.
TEST(WebAssetsNames, TextureNameIsTheFileNameWithoutExtension) {
    struct Case {
        const char* url;
        const char* name;
    } cases[] = {{"http://h/a/b/c.png?x=1.2", "c"},     {"file:///x/y.tar.jpg", "y.tar"},
                 {"jar:file:///a.apk!/pic.png", "pic"}, {"http://h/noext", "noext"},
                 {"http://h/.hidden", ".hidden"},       {"http://h/dir/#frag", ""}};
    for (const auto& c : cases) EXPECT_EQ(textureNameOfUrl(c.url), c.name) << c.url;
}

}  // namespace
}  // namespace engine::test
