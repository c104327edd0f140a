/*
 * Tests the packing tool from source files to loaded assets. The fixture gives each test a folder
 * of its own, writes sources below src, runs the built executable through the shell and captures
 * its exit code and both outputs. Packages made that way are then opened with the engine, or with
 * the game's decryption, to show that what was written can be used. Other tests call the packer,
 * the classifier and the command line function directly, where an exception or a stream is easier
 * to check than a process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/AssetPackage.h"
#include "engine/core/Engine.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/FrameShaderState.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/gl/GlContext.h"
#include "engine/pipeline/VolumeProfileFormat.h"
#include "shell/render/pipeline/RadiaBlurGlobal.h"
#include "shell/render/pipeline/VolumeComponents.h"
#include "shell/res/AssetBundleEncryptStream.h"
#include "shell/res/Encrypt.h"
#include "tests/shell/res/EncryptedFiles.h"
#include "tools/shellpack/Cli.h"
#include "tools/shellpack/Lister.h"
#include "tools/shellpack/Packer.h"

namespace fs = std::filesystem;
using engine::EntryKind;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

class ShellpackTest : public testing::Test {
protected:
    ShellpackTest() {
        // The test's name and the process id make the folder name, so tests running at the same
        // time in separate processes do not share files.
        auto* info = testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               ("shellpack_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        // Files left by an earlier run under the same name would otherwise be packed as sources.
        fs::remove_all(root);
        fs::create_directories(root / "src");
    }
    ~ShellpackTest() override { fs::remove_all(root); }

    void write(const std::string& relative, const std::string& content) {
        fs::path p = root / "src" / relative;
        fs::create_directories(p.parent_path());
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the tool reads it.
        std::ofstream(p, std::ios::binary) << content;
    }
    void write(const std::string& relative, const std::vector<uint8_t>& content) {
        // The string is built from a range, so zero bytes are kept.
        write(relative, std::string(content.begin(), content.end()));
    }

    // code is the exit code, or -1 when the command did not exit normally. The texts are copies,
    // so a later call does not change them.
    struct Result {
        int code;
        std::string out, err;
    };
    // Runs the built executable.
    Result tool(const std::string& arguments) {
        // The arguments are pasted in as they are, so callers quote each path with q. Both output
        // files lie beside src, not in it, which keeps them out of the packages, and each call
        // overwrites them.
        std::string command = std::string("'") + SHELL_BINARY_DIR + "/tools/shellpack/shellpack' " +
                              arguments + " >'" + (root / "out.txt").string() + "' 2>'" +
                              (root / "err.txt").string() + "'";
        int status = std::system(command.c_str());
        auto slurp = [](const fs::path& p) {
            std::ifstream in(p);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(root / "out.txt"),
                slurp(root / "err.txt")};
    }
    // Single quotes keep the shell from expanding the $ in names such as ui$loadingview.u. The
    // path itself must hold no single quote.
    std::string q(const fs::path& p) const { return "'" + p.string() + "'"; }

    // The two JSON files differ in the template flag and so in kind, the image has its extension
    // in upper case, and the last two paths start with a dot and must stay out of the package.
    void writeSampleSources() {
        engine::Texture tiny(2, 2);
        tiny.fill({10, 20, 30, 255});
        write("templates/LoadingGo.json", R"({"template": true, "children": [{"name": "bgImg"}]})");
        write("config.json", R"({"server": "127.0.0.1"})");
        write("outpic/loadingBg.PNG", engine::ImageCodec::encodePng(tiny));
        write("notes.txt", "hello\n");
        write("scripts/main.lua", "print('hi')\n");
        write("data.bin", std::vector<uint8_t>{0, 1, 2});
        write(".hidden", "skip me");
        write(".git/config", "skip me too");
    }

    fs::path root;
};

TEST_F(ShellpackTest, BuildThenListThenLoad) {
    writeSampleSources();
    fs::path out = root / "ui$loadingview.u";
    Result built = tool("build " + q(out) + " " + q(root / "src"));
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_EQ(built.err, "");

    Result listed = tool("list " + q(out));
    ASSERT_EQ(listed.code, 0) << listed.err;
    std::vector<std::string> lines;
    std::istringstream in(listed.out);
    // Cuts off the last column, the size, so that the test does not depend on how many bytes the
    // image or the template takes.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.rfind('\t')));
    // in path order, named by stem
    EXPECT_THAT(lines, ElementsAre("text\tconfig", "bytes\tdata", "text\tnotes", "texture\tloadingBg",
                                   "text\tmain", "template\tLoadingGo"));
    // Five letters and the newline make six bytes.
    EXPECT_THAT(listed.out, HasSubstr("text\tnotes\t6\n"));

    engine::PackageLoad package = engine::AssetPackage::loadFromFile(out.string());
    // Stops here on failure, with the loader's reason, since the lines below use the package.
    ASSERT_TRUE(package) << package.error;
    EXPECT_EQ(package->loadText("notes"), "hello\n");
    EXPECT_EQ(package->loadText("main"), "print('hi')\n");
    EXPECT_EQ(package->loadText("config"), R"({"server": "127.0.0.1"})");
    EXPECT_EQ(package->loadBytes("data"), (std::vector<uint8_t>{0, 1, 2}));
    auto texture = package->loadTexture("loadingBg");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixel(1, 1), (engine::Color32{10, 20, 30, 255}));
    auto view = package->loadTemplate("LoadingGo");
    ASSERT_NE(view, nullptr);
    // The child from the JSON file is found by name in the loaded tree, so the template was read
    // and not just stored.
    EXPECT_NE(view->root().find("bgImg"), nullptr);
}

TEST_F(ShellpackTest, VolumeProfilesArePackedAsTextAndLoadAsProfiles) {
    write("volumes/rush.volume",
          R"({"components": [{"type": "RadiaBlurGlobal", "parameters": {"RadiaBlurInstensity": 1.7}}]})");
    Result built = tool("build " + q(root / "fx.u") + " " + q(root / "src"));
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_THAT(tool("list " + q(root / "fx.u")).out, HasSubstr("text\trush\t"));
    engine::PackageLoad package = engine::AssetPackage::loadFromFile((root / "fx.u").string());
    ASSERT_TRUE(package) << package.error;
    registerShellVolumeComponents();  // what a game does before loading profiles by type name
    auto profile = engine::loadVolumeProfile(*package.package, "rush");
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(profile->get<RadiaBlurGlobal>(), nullptr);
    // 1.7 comes out as 1, so this parameter holds whole numbers and the fraction is cut off;
    // rounding would give 2.
    EXPECT_EQ(profile->get<RadiaBlurGlobal>()->RadiaBlurInstensity.value(), 1);
    // Naming a parameter in the profile is what marks it as overriding.
    EXPECT_TRUE(profile->get<RadiaBlurGlobal>()->RadiaBlurInstensity.overrideState);
}

TEST_F(ShellpackTest, RebuildingIntoTheSourceFolderLeavesTheOldPackageOut) {
    write("a.txt", "a");
    // The package is written into the folder it is built from, so the second build meets the first
    // one's result among its sources.
    fs::path out = root / "src" / "pack.u";
    ASSERT_EQ(tool("build " + q(out) + " " + q(root / "src")).code, 0);
    ASSERT_EQ(tool("build " + q(out) + " " + q(root / "src")).code, 0);
    // By its extension the old package would be a bytes entry named pack; the exact list shows
    // that it was skipped.
    EXPECT_THAT(shellpack::listPackage(out.string()), ElementsAre("text\ta\t1"));
}

TEST_F(ShellpackTest, ErrorsAreOneLineAndExitCodeOne) {
    write("good.txt", "fine");
    fs::path pack = root / "p.u";
    ASSERT_EQ(tool("build " + q(pack) + " " + q(root / "src")).code, 0);
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(pack, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Writes a changed copy of the package beside the good one and returns its path for the
    // command line.
    auto save = [&](const std::string& name, std::vector<uint8_t> b) {
        std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
        return root / name;
    };
    auto flipped = bytes;
    // Changes one bit in the last byte. That byte belongs to the data of the entry good, so the
    // package can still be read up to the checksum, and the message can name the entry.
    flipped.back() ^= 0x01;
    fs::path flippedPath = save("flipped.u", flipped);
    // Keeps the first half of the bytes, so the data ends before the package does.
    fs::path halfPath = save("half.u", {bytes.begin(), bytes.begin() + bytes.size() / 2});

    struct Case {
        std::string arguments;
        std::string message;
    };
    // The list of a damaged package fails as well, so listing checks the data and does not just
    // print names and sizes.
    for (const Case& c : std::vector<Case>{
             {"build " + q(root / "x.u") + " " + q(root / "nowhere"),
              "source folder '" + (root / "nowhere").string() + "' does not exist"},
             {"build " + q(root / "x.u") + " " + q(root / "src" / "good.txt"), "is not a folder"},
             {"list " + q(flippedPath), "text 'good' checksum mismatch (damaged data)"},
             {"list " + q(halfPath), "truncated"},
             {"list " + q(root / "none.u"), "No such file or directory"},
             {"", "no command given"},
             {"pack a b", "unknown command or wrong arguments: 'pack'"},
             {"list", "wrong arguments"},
         }) {
        SCOPED_TRACE(c.arguments);
        Result r = tool(c.arguments);
        EXPECT_EQ(r.code, 1);
        // Nothing may go to the normal output on failure, not even entries listed before the fault
        // was met.
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_TRUE(r.err.starts_with("shellpack: "));
        // One newline in all: the message ends its line and no usage text follows it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // None of the failed commands may leave a package behind.
    EXPECT_FALSE(fs::exists(root / "x.u"));
}

TEST_F(ShellpackTest, BadSourcesStopTheBuildAndNameTheFile) {
    struct Case {
        std::string file, content, message;
    };
    // The messages lead from the file to the exact place: a line, a node, a feature or a face.
    // bad.obj, for example, has one position and a face that names the seventh, hence 7 of 1;
    // badnormal.obj has one normal and names the fourth. Shaders, profiles and pipeline settings
    // are checked here too, at build time, so these mistakes do not wait for the game to load
    // them.
    for (
        const Case& c : std::vector<Case>{
            {"broken.json", "{\"template\": true,", "broken.json': malformed JSON: parse error at line 1"},
            {"huge.json", "{\"n\": 2e2222}", "huge.json': malformed JSON: number overflow"},
            {"deep.json", std::string(100000, '[') + std::string(100000, ']'),
             "deep.json': values nested deeper than"},
            {"view.json", R"({"template": true, "children": [{"active": true}]})",
             "view.json': template 'view': view: a child node needs a \"name\""},
            {"pic.png", "not really a png", "pic.png': image 'pic': not a PNG or JPEG file"},
            {"fx/glow.shader", "shader \"Glow\"\npass\nblend One Two\n",
             "glow.shader': line 3: unknown blend factor 'Two'"},
            {"fx/night.volume",
             R"({"components": [{"type": "RadiaBlurGlobal", "parameters": {"Radius": 1}}]})",
             "night.volume': volume profile 'night': RadiaBlurGlobal: unknown parameter \"Radius\""},
            {"fx/main.pipeline", R"({"renderers": [{"features": [{"type": "FogOfWarFeature"}]}]})",
             "main.pipeline': pipeline settings 'main': renderer 0: feature 0: unknown feature type "
             "\"FogOfWarFeature\""},
            {"fx/bad.pipeline",
             R"({"renderers": [{"features": [{"type": "RadiaBlurVolumeFeature", "settings": {"renderPassEvent": "late"}}]}]})",
             "bad.pipeline': pipeline settings 'bad': renderer 0: feature 0 (RadiaBlurVolumeFeature): "
             "setting \"renderPassEvent\": expected a whole number"},
            {"empty.obj", "# nothing but a comment\n", "empty.obj': the model has no triangle"},
            {"bad.obj", "v 0 0 0\nf 1 7 9\n", "bad.obj': a face names position 7 of 1"},
            {"badnormal.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//4\n",
             "badnormal.obj': a face names normal 4 of 1"},
        }) {
        SCOPED_TRACE(c.file);
        // Clears the previous case's file, which would stop this build as well and could hide the
        // message looked for.
        fs::remove_all(root / "src");
        // A good file lies beside the bad one, so the missing package shows that a build is all or
        // nothing.
        write("ok.txt", "ok");
        write(c.file, c.content);
        Result r = tool("build " + q(root / "x.u") + " " + q(root / "src"));
        EXPECT_EQ(r.code, 1);
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_FALSE(fs::exists(root / "x.u"));
    }
}

TEST_F(ShellpackTest, TwoFilesForOneEntryAreRefused) {
    // An entry is named by the file name without folder and extension, so a/name.txt and
    // b/name.lua both become the text 'name'. name.bin has the same name but another kind, which
    // is allowed.
    write("a/name.txt", "1");
    write("b/name.lua", "2");
    write("name.bin", "bytes of another kind are fine");
    // Called directly, without the executable, so the exception itself can be checked.
    EXPECT_THAT([&] { shellpack::packFolder(root / "src"); },
                testing::ThrowsMessage<std::runtime_error>(HasSubstr("would both be the text 'name'")));
}

// Two objects of an OBJ file: a triangle, and a square written as one polygon, both facing +z in
// OBJ's right-handed space.
constexpr const char* twoObjects = R"(# two objects
o triangle
v 0 0 0
v 1 0 0
v 0 1 0
vt 0 0
vt 1 0
vt 0 1
f 1/1 2/2 3/3
o square
v -1 -1 -0.5
v 1 -1 -0.5
v 1 1 -0.5
v -1 1 -0.5
f 4 5 6 7
)";

// The name in the first line, not the file name flat, is what the package lists and what
// Shader::find takes. cull back matters for the drawing test: a triangle wound the wrong way would
// vanish from the picture.
constexpr const char* packedShader = R"(shader "Packed/Flat"
property _Color color 1 1 1 1
pass
cull back
vertex
in vec3 a_position;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
void main() { gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_position, 1.0)); }
end
fragment
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
end
)";

TEST_F(ShellpackTest, ShadersAndObjModelsArePackedFoundByNameAndDrawn) {
    write("shaders/flat.shader", packedShader);
    write("models/Shapes.obj", twoObjects);
    Result built = tool("build " + q(root / "art.u") + " " + q(root / "src"));
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_THAT(tool("list " + q(root / "art.u")).out, HasSubstr("shader\tPacked/Flat\t"));

    // Declared before the engine, the package and the materials, so it is destroyed after them.
    // The picture is 16 by 16 pixels, which the pixel positions below rely on.
    auto device = std::make_unique<engine::GraphicsDevice>(engine::gl::createHeadlessContext(), 16, 16);
    engine::Engine engine(engine::EngineOptions::manual());
    auto package = engine::AssetPackage::loadFromFile((root / "art.u").string());
    ASSERT_TRUE(package) << package.error;
    // Looks the shader up globally, without going through the package.
    auto shader = engine::Shader::find("Packed/Flat");
    ASSERT_TRUE(shader) << "loading the package registered its shader";
    EXPECT_EQ(package->loadShader("Packed/Flat")->source().passes.size(), 1u);

    auto mesh = package->loadMesh("Shapes");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->name(), "Shapes");
    // Each object of the file becomes one submesh, in file order: 0 is the triangle, 1 the square.
    ASSERT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->triangles(0).size(), 3u);
    EXPECT_EQ(mesh->triangles(1).size(), 6u) << "the square's polygon became two triangles";
    // Three corners and four: the two triangles of the square share its corners instead of
    // repeating two of them.
    ASSERT_EQ(mesh->vertexCount(), 7);
    EXPECT_EQ(mesh->vertices()[1], (engine::Vec3{-1, 0, 0})) << "x is mirrored into the left-handed world";
    EXPECT_EQ(mesh->uv()[2], (engine::Vec2{0, 1}));
    EXPECT_EQ(mesh->normals().size(), 7u) << "normals are calculated when the file has none";
    EXPECT_NEAR(mesh->normals()[0].z, 1, 1e-5) << "the front still faces +z";
    EXPECT_EQ(package->loadMesh("NoSuchMesh"), nullptr);

    // Mirroring x turns the winding of a triangle over, so 0, 1, 2 is stored as 0, 2, 1 to keep
    // its front where it was. Without this, the culling would remove both objects.
    EXPECT_EQ(mesh->triangles(0), (std::vector<uint32_t>{0, 2, 1})) << "each triangle turned around";
    // Seen from +z, where OBJ puts its viewer: both objects show their fronts, so back-face
    // culling keeps them; the square lies behind the triangle.
    device->frameShaderState().setCamera(engine::Matrix4x4::lookAt({0, 0, 3}, {0, 0, 0}, {0, 1, 0}),
                                         engine::Matrix4x4::perspective(60, 1, 0.5f, 10), {0, 0, 3});
    device->beginFrame();
    device->clear(true, true, {0, 0, 0, 1});
    // Both materials use the same shader and differ in their colour, so a colour must stay with
    // its material from one draw to the next.
    engine::Material red(shader), blue(shader);
    red.setColor({1, 0, 0, 1});
    blue.setColor({0, 0, 1, 1});
    // The last argument picks the submesh. The triangle is drawn first although it lies in front,
    // so the depth test, not the drawing order, must keep the square from covering it.
    engine::Graphics::drawMesh(*mesh, engine::Matrix4x4::identity(), &red, 0);
    engine::Graphics::drawMesh(*mesh, engine::Matrix4x4::identity(), &blue, 1);
    engine::Texture out(16, 16);
    device->readPixels(out);
    // As in the OBJ file, the triangle's legs run right and up from the middle of the picture.
    EXPECT_EQ(out.getPixel(9, 6), (engine::Color32{255, 0, 0, 255}));
    // At distance 3 and an angle of 60 degrees, half the picture is 3 * tan(30), about 1.73 units,
    // over 8 pixels. The triangle's legs thus reach about 4.6 pixels right and up from the middle:
    // (9, 6) lies inside it, with row 0 at the top. The square, half a unit further away, covers
    // about pixels 4 to 11 both ways, so the other two points show blue. If x were not mirrored,
    // (6, 6) would be red.
    EXPECT_EQ(out.getPixel(6, 9), (engine::Color32{0, 0, 255, 255}));
    EXPECT_EQ(out.getPixel(6, 6), (engine::Color32{0, 0, 255, 255}));
    EXPECT_EQ(out.getPixel(0, 0), (engine::Color32{0, 0, 0, 255}));
}

// Reads the file as raw bytes; one that cannot be opened gives an empty vector.
std::vector<uint8_t> slurpBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces a file of the same name.
void saveBytes(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// What the tool writes is what the game opens: marked, decrypted by the same name in memory and
// through the stream, and a package again; any other name gives no package.
TEST_F(ShellpackTest, EncryptWritesWhatTheGameOpensWithTheSameName) {
    writeSampleSources();
    fs::path plainPath = root / "plain.u", encrypted = root / "enc.u";
    ASSERT_EQ(tool("build " + q(plainPath) + " " + q(root / "src")).code, 0);
    // Covers a name of multi-byte characters, which has to pass through the shell and the tool
    // unchanged, and a name of one letter.
    for (const std::string name : {"名字", "k", ""}) {
        SCOPED_TRACE(name);
        Result r = tool("encrypt " + q(plainPath) + " " + q(encrypted) + " --name '" + name + "'");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        std::vector<uint8_t> plain = slurpBytes(plainPath), file = slurpBytes(encrypted);
        // Encrypting adds no bytes: the marker takes the place of the first five bytes of the
        // package.
        ASSERT_EQ(file.size(), plain.size());

        GameLib::encrypt::Encrypt game;
        // The key has to be set before the calls that decrypt, in memory and by path.
        game.SetEncryptResKey(name);
        ASSERT_TRUE(game.CheckNeedEncryptRes(file));
        // EncryptRes gets the encrypted file here and must return the plain package, the five
        // bytes under the marker included.
        EXPECT_EQ(game.EncryptRes(file), plain);
        // Adding 10000 and dropping the first digit pads the length to four digits: 100 gives
        // 10100 and then 0100. These digits fill bytes 1 to 4 of the file, after the first marker
        // byte.
        EXPECT_EQ(std::string(file.begin() + 1, file.begin() + 5),
                  std::to_string(10000 + game.encryptLength).substr(1))
            << "the digits carry the encrypted length";
        // Only a stretch at the start is encrypted. With a length of 100, the bytes from 105 on
        // would be the same in both files.
        EXPECT_TRUE(std::equal(file.begin() + 5 + game.encryptLength, file.end(),
                               plain.begin() + 5 + game.encryptLength));

        auto stream = game.EncryptResByPath(encrypted.string());
        // Makes sure that the path was answered with the decrypting stream. The package is then
        // read through it, so reads at different places of the file must decrypt correctly too.
        ASSERT_NE(dynamic_cast<GameLib::encrypt::AssetBundleEncryptStream*>(stream.get()), nullptr);
        engine::PackageLoad package = engine::AssetPackage::loadFromStream(stream);
        ASSERT_TRUE(package) << package.error;
        EXPECT_EQ(package->loadText("notes"), "hello\n");
        EXPECT_EQ(package->loadTexture("loadingBg")->getPixel(1, 1), (engine::Color32{10, 20, 30, 255}));
        package->unload();

        // One more character is enough to make it another key.
        game.SetEncryptResKey(name + "?");
        // The wrong key gives bytes that are no package. The loader reports this through its
        // result and does not throw.
        EXPECT_FALSE(engine::AssetPackage::loadFromMemory(game.EncryptRes(file)));
    }
    Result again = tool("encrypt " + q(plainPath) + " " + q(plainPath) + " --name k");  // in place
    ASSERT_EQ(again.code, 0) << again.err;
    // Input and output were the same file, so the package had to be read before it was replaced.
    // The marker shows that the encrypted form is now in its place.
    EXPECT_TRUE(GameLib::encrypt::Encrypt().CheckNeedEncryptRes(slurpBytes(plainPath)));
}

TEST_F(ShellpackTest, EncryptRefusesWhatTheGameCouldNotOpen) {
    // 199 and 200 lie on either side of the shortest length that can be encrypted: the first is
    // refused below, the second is accepted.
    saveBytes(root / "199.u", shelltest::packageOfLength(199));
    saveBytes(root / "200.u", shelltest::packageOfLength(200));
    // 400 bytes, and 300 for the noise, are well above the limit, so these two are refused for
    // their content and not for their length.
    std::vector<uint8_t> damaged = shelltest::packageOfLength(400);
    damaged.back() ^= 1;
    saveBytes(root / "damaged.u", damaged);
    saveBytes(root / "noise.u", std::vector<uint8_t>(300, 'n'));
    // Makes the input for the already encrypted case with the tool itself, and shows that 200
    // bytes are enough.
    ASSERT_EQ(tool("encrypt " + q(root / "200.u") + " " + q(root / "marked.u") + " --name k").code, 0);

    struct Case {
        std::string arguments, message;
    };
    // The argument is just the input path; the output and the name are added when the tool is run,
    // so the input is the one thing that differs between the cases.
    for (const Case& c : std::vector<Case>{
             {q(root / "199.u"), "199.u' is 199 bytes; an encrypted package needs at least 200"},
             {q(root / "marked.u"), "marked.u' is already encrypted (it starts with a marker)"},
             {q(root / "noise.u"), "not a package (bad signature)"},
             {q(root / "damaged.u"), "bytes 'pad' checksum mismatch (damaged data)"},
             {q(root / "none.u"), "none.u' for reading: No such file or directory"},
         }) {
        SCOPED_TRACE(c.arguments);
        Result r = tool("encrypt " + c.arguments + " " + q(root / "out.u") + " --name k");
        EXPECT_EQ(r.code, 1);
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(root / "out.u"));
        // The refusal must leave neither the output nor a half-written file under the .partial
        // name.
        EXPECT_FALSE(fs::exists(root / "out.u.partial"));
    }
    // In turn: no name option, the option without its value, one path too few and one too many.
    // All of them get the message for wrong arguments instead of one about the files.
    for (const std::string arguments :
         {"encrypt a b", "encrypt a b --name", "encrypt a --name k", "encrypt --name k a b c"}) {
        Result r = tool(arguments);
        EXPECT_EQ(r.code, 1);
        EXPECT_THAT(r.err, HasSubstr("unknown command or wrong arguments: 'encrypt'")) << arguments;
    }
}

TEST(ShellpackClassify, FollowsTheDocumentedRule) {
    // Turns text into the byte vector that classify takes; the cases that need a real image or
    // font use the ones made below.
    auto bytes = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    engine::Texture pixel(1, 1);
    auto png = engine::ImageCodec::encodePng(pixel);
    // Fonts are checked by their content, so a real one is needed; the engine's default font
    // serves for both extensions.
    std::ifstream fontFile(engine::Font::defaultFontPath(), std::ios::binary);
    std::vector<uint8_t> font{std::istreambuf_iterator<char>(fontFile), std::istreambuf_iterator<char>()};
    struct Case {
        const char* file;
        std::vector<uint8_t> content;
        EntryKind kind;
    };
    // The template flag counts only when it is true and stands in the root object: false gives a
    // text, and so does an array whose element has the flag. The extension is compared without
    // regard to case. A name without an extension, or with one the rule does not know, such as .u,
    // gives bytes.
    for (const Case& c : std::vector<Case>{
             {"v.json", bytes(R"({"template": true})"), EntryKind::Template},
             {"v.JSON", bytes(R"({"template": true})"), EntryKind::Template},
             {"v.json", bytes(R"({"template": false})"), EntryKind::Text},
             {"v.json", bytes(R"([{"template": true}])"), EntryKind::Text},
             {"p.png", png, EntryKind::Texture},
             {"p.Jpg", png, EntryKind::Texture},  // checked by content, not by name
             {"t.txt", bytes("x"), EntryKind::Text},
             {"t.lua", bytes("x"), EntryKind::Text},
             {"night.Volume", bytes("x"), EntryKind::Text},  // checked when packed
             {"noext", bytes("x"), EntryKind::Bytes},
             {"t.u", bytes("x"), EntryKind::Bytes},
             {"s.shader", bytes("anything"), EntryKind::Shader},  // checked when packed
             {"m.OBJ", bytes("anything"), EntryKind::Mesh},
             {"f.TTF", font, EntryKind::Font},
             {"f.otf", font, EntryKind::Font},
         }) {
        EXPECT_EQ(shellpack::classify(c.file, c.content), c.kind) << c.file;
    }
    // A flag that is neither true nor false is refused instead of being taken for false, which
    // would quietly pack the template as text.
    EXPECT_THAT([&] { shellpack::classify("v.json", bytes(R"({"template": "yes"})")); },
                testing::ThrowsMessage<std::runtime_error>(HasSubstr("\"template\" must be true or false")));
    // Unlike a shader or a mesh, a font that cannot be read already fails here, when its kind is
    // decided.
    EXPECT_THAT([&] { shellpack::classify("broken.ttf", bytes("not a font")); },
                testing::ThrowsMessage<std::runtime_error>(HasSubstr("broken.ttf' is not a readable font")));
}

TEST(ShellpackCli, HelpDocumentsTheRule) {
    // Runs the command line in this process with streams of its own, so no executable or folder is
    // needed.
    std::ostringstream out, err;
    EXPECT_EQ(shellpack::run({"--help"}, out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr("\"template\": true"));
    // The spaces are part of the match, so a change to the column width of the help text has to be
    // made here too.
    EXPECT_THAT(out.str(), HasSubstr(".txt .lua         text"));
    EXPECT_THAT(out.str(), HasSubstr(".shader           a shader"));
    EXPECT_THAT(out.str(), HasSubstr(".volume           text: a volume profile"));
    EXPECT_THAT(out.str(), HasSubstr(".obj              a mesh"));
    EXPECT_THAT(out.str(), HasSubstr(".ttf .otf         a font"));
    EXPECT_THAT(out.str(), HasSubstr("shellpack encrypt IN.u OUT.u --name NAME"));
    // Help that was asked for goes to the normal output with exit code 0, and nothing to the error
    // stream.
    EXPECT_EQ(err.str(), "");
}

}  // namespace
