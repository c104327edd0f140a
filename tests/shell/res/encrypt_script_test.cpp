// GameLib.encrypt as scripts use it, through the real runtime manager's state: the members,
// a package loaded through the stream that EncryptResByPath returns, the in-memory form on Lua
// strings, the failures that reach the script, and VellStream's key setting.
#include "shell/res/VellStream.h"
#include "tests/shell/res/EncryptedFiles.h"
#include "tests/shell/script/ScriptHost.h"

namespace {

// Lua chunks exercise the encryption classes with their own asserts, and C++ checks the log and
// the shared key where a script can't. The constructor writes one package twice, plain and
// encrypted, and defines global Lua helpers that the tests build on. Scripts then compare the two
// files through a stream and through strings, so the plain file is the reference for the decrypted
// one. A name has to be set on an Encrypt object before it can decrypt marked data.
class EncryptScriptTest : public shelltest::ScriptHostTest {
protected:
    EncryptScriptTest() {
        createManager();
        plain = shelltest::packageOfLength(1200);
        writeFile("plain.u", plain);
        writeFile("marked.u", shelltest::encryptForTest(plain, "名字"));
        // ROOT and the helpers are globals, not locals, so the chunks of later run calls can reach
        // them. The true passed to find in fails turns patterns off, so a dot or bracket in an
        // expected message stands for itself.
        run("ROOT = '" + folder.root() + "/'\n" + R"lua(
            Encrypt = GameLib.encrypt.Encrypt
            function slurp(name)
                local f = assert(io.open(ROOT .. name, "rb"))
                local s = f:read("*a")
                f:close()
                return s
            end
            function fails(f, text)
                local ok, err = pcall(f)
                assert(not ok, "no error, expected " .. text)
                assert(tostring(err):find(text, 1, true), tostring(err) .. " lacks " .. text)
            end
        )lua");
    }
    void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // Building the string from iterators keeps zero bytes, which a C string would end at.
        shelltest::writeText(folder.root() + "/" + name, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<std::uint8_t> plain;
};

TEST_F(EncryptScriptTest, HasItsMembers) {
    run(R"lua(
        for _, m in ipairs({"New", "SetEncryptResKey", "EncryptRes", "CheckNeedEncryptRes", "EncryptResByPath"}) do
            assert(type(Encrypt[m]) == "function", m)
        end
        assert(tostring(Encrypt) == "class GameLib.encrypt.Encrypt", tostring(Encrypt))
        assert(GameLib.encrypt.AssetBundleEncryptStream.New == nil, "handed out, never made by scripts")
        assert(type(GameLib.encrypt.VellStream.New) == "function")
    )lua");
}

TEST_F(EncryptScriptTest, LoadsAnEncryptedPackageThroughTheReturnedStream) {
    // Both files go through the same asserts, so the marked one must already show the plain
    // signature in its first five bytes. Reading them moves the stream, hence the return to
    // position 0 before the package is loaded from it.
    run(R"lua(
        local e = Encrypt.New()
        e:SetEncryptResKey("名字")
        for _, case in ipairs({{"marked.u", "GameLib.encrypt.AssetBundleEncryptStream"},
                               {"plain.u", "Engine.FileStream"}}) do
            local stream = e:EncryptResByPath(ROOT .. case[1])
            assert(tostring(stream):find(case[2], 1, true), tostring(stream))
            assert(stream.Length == 1200 and stream.Position == 0 and not stream.CanWrite)
            assert(stream:Read(5) == "SHPAK", case[1])
            stream.Position = 0
            local package, err = Engine.AssetPackage.LoadFromStream(stream)
            assert(package, err)
            assert(package:LoadText("hello") == "hi!")
            package:Unload()
            assert(not stream.isOpen, "the package closed its stream")
        end
    )lua");
}

TEST_F(EncryptScriptTest, EncryptResWorksOnLuaStrings) {
    // The order matters: the failure without a name has to be tried before SetEncryptResKey.
    // "X0000" is the shortest marked string, and "X1234" shows that being marked is not enough, as
    // it has no room for the parameters in the tail.
    run(R"lua(
        local e = Encrypt.New()
        local marked, plain = slurp("marked.u"), slurp("plain.u")
        assert(e:CheckNeedEncryptRes(marked) and not e:CheckNeedEncryptRes(plain))
        assert(e:CheckNeedEncryptRes("X0000") and not e:CheckNeedEncryptRes("X000"))
        assert(e:EncryptRes(plain) == plain, "unmarked comes back as it is, without a name")
        fails(function() e:EncryptRes(marked) end, "no decryption name set")
        e:SetEncryptResKey("名字")
        assert(e:EncryptRes(marked) == plain)
        fails(function() e:EncryptRes("X1234") end, "too short for its parameters")
        fails(function() e:EncryptRes(nil) end, "EncryptRes")
        local package = Engine.AssetPackage.LoadFromMemory(e:EncryptRes(marked))
        assert(package:LoadText("hello") == "hi!")
    )lua");
}

TEST_F(EncryptScriptTest, PathFailuresGiveNilAndOneLogLine) {
    // The path form turns failures into nil instead of a Lua error, so the reason is to be found
    // only in the log, which is counted below.
    run(R"lua(
        local e = Encrypt.New()
        assert(e:EncryptResByPath(ROOT .. "marked.u") == nil, "no name set")
        e:SetEncryptResKey("名字")
        assert(e:EncryptResByPath(ROOT .. "missing.u") == nil)
    )lua");
    EXPECT_EQ(countPrefix("读取文件报错no decryption name set"), 1);
    EXPECT_EQ(count("读取文件报错cannot open file '" + folder.root() +
                    "/missing.u' for reading: No such file or directory"),
              1);
}

TEST_F(EncryptScriptTest, VellStreamKeyIsASettingOfLaterStreams) {
    // Each byte is XORed with the key: under 0xA7 the bytes 0, 1, 97, 98 are stored as 167, 166,
    // 198, 197. Read back under 0x0F they become 168, 169, 201, 202 and not the original text,
    // which proves that the reader took the new key. 256 is refused because the key is a single
    // byte.
    run(R"lua(
        local V = GameLib.encrypt.VellStream
        assert(V.KEY == 0xA7, V.KEY)
        local out = V.New(ROOT .. "v.bin", Engine.FileStream.ModeCreate)
        V.KEY = 0x0F
        out:Write("\0\1ab")
        out:Close()
        assert(slurp("v.bin") == "\167\166\198\197", "scrambled with the key it opened with")
        local back = V.New(ROOT .. "v.bin", Engine.FileStream.ModeRead, 16)
        assert(back:Read(100) == "\168\169\201\202", "read with the new key")
        fails(function() V.KEY = 256 end, "KEY")
        fails(function() V.New(ROOT .. "none", Engine.FileStream.ModeRead) end, "No such file or directory")
        V.KEY = 0xA7
    )lua");
    // KEY is static and outlives this test, so the script has to put the default back for whatever
    // runs next.
    EXPECT_EQ(GameLib::encrypt::VellStream::KEY.load(), GameLib::encrypt::VellStream::kDefaultKey);
}

}  // namespace
