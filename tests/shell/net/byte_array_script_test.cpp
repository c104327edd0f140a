// GameLib.socket.ByteArray as scripts use it, through the real runtime manager's state:
// layouts seen as Lua strings, zero bytes both ways, wrapping and refused numbers, and
// the errors that reach the script.
#include "tests/shell/script/ScriptHost.h"

namespace {

// Each test runs Lua chunks in one state prepared here, and a failed Lua assert carries the
// message that explains it.
class ByteArrayScriptTest : public shelltest::ScriptHostTest {
protected:
    ByteArrayScriptTest() {
        // The manager has to exist first, because the chunks run in its state.
        createManager();
        // These names are globals on purpose: a local would end with this chunk and be unknown to
        // the tests' own chunks. In hex, the outer parentheses drop gsub's second result, the
        // match count, so "\254\255" gives just "FE FF " with its trailing space. In fails, the
        // last argument of find turns patterns off, so dots and brackets in an expected message
        // are matched literally.
        run(R"lua(
            BA = GameLib.socket.ByteArray
            function hex(s)
                return (s:gsub(".", function(c) return string.format("%02X ", c:byte()) end))
            end
            function built(f)
                local b = BA.New()
                f(b)
                return hex(b:getSendBytes())
            end
            function fails(f, text)
                local ok, err = pcall(f)
                assert(not ok, "no error, expected " .. text)
                assert(tostring(err):find(text, 1, true), tostring(err) .. " lacks " .. text)
            end
        )lua");
    }
};

TEST_F(ByteArrayScriptTest, HasExactlyItsMembers) {
    // The spellings are those that scripts call, odd ones included, so renaming a method breaks
    // this list. The members are looked up on the class itself, while reverseBytes must be absent
    // from both the class and an instance.
    run(R"lua(
        local members = {"New", "init", "loadBytes", "loadBytesOffset", "readByte", "writeByte", "readBoolean",
            "writeBoolean", "readShort", "writeShort", "readInt", "writeInt", "readNumber", "writeNumber",
            "readString", "writeString", "writeStringNoLenth", "getPosition", "setPosition", "readUByte",
            "readUShort", "readUInt", "readIntString", "getLength", "getSendBytes", "reSet"}
        for _, m in ipairs(members) do assert(type(BA[m]) == "function", m) end
        assert(BA.reverseBytes == nil and BA.New().reverseBytes == nil)
        assert(tostring(BA) == "class GameLib.socket.ByteArray", tostring(BA))
        local a, b = BA.New(), BA.New()
        assert(a ~= b and tostring(a):find("GameLib.socket.ByteArray", 1, true))
    )lua");
}

TEST_F(ByteArrayScriptTest, WritesGiveTheWireBytes) {
    // A row holds a writer, the expected hex and, optionally, a length; a nil hex skips the byte
    // comparison. Numbers go low byte first and integers wrap: -2 and 65534 share the bits 0xFFFE,
    // and 2^32 + 5 keeps its low 32 bits, 5. Fractions are cut towards zero, so -1.9 becomes -1.
    // An empty string still writes its two-byte length, but nil writes nothing. In the last row 2
    // + 32767 bytes make 32769, and the byte written at position 0 replaces one without adding to
    // the length.
    run(R"lua(
        local layouts = {
            {function(b) b:writeShort(-2) end, "FE FF "},
            {function(b) b:writeShort(65534) end, "FE FF "},
            {function(b) b:writeInt(1) end, "01 00 00 00 "},
            {function(b) b:writeInt(-1) end, "FF FF FF FF "},
            {function(b) b:writeInt(0xFFFFFFFF) end, "FF FF FF FF "},
            {function(b) b:writeInt(2^32 + 5) end, "05 00 00 00 "},
            {function(b) b:writeByte(-1) end, "FF "},
            {function(b) b:writeByte(200) end, "C8 "},
            {function(b) b:writeByte(2.9) end, "02 "},
            {function(b) b:writeBoolean(true) b:writeBoolean(false) end, "01 00 "},
            {function(b) b:writeNumber(-1.9) end, "FF FF FF FF FF FF FF FF "},
            {function(b) b:writeNumber(2^53) end, "00 00 00 00 00 00 20 00 "},
            {function(b) b:writeString("") end, "00 00 "},
            {function(b) b:writeString("abc") end, "03 00 61 62 63 "},
            {function(b) b:writeString(nil) end, ""},
            {function(b) b:writeString() end, ""},
            {function(b) b:writeString("a\0b") end, "03 00 61 00 62 "},
            {function(b) b:writeStringNoLenth("ab") end, "61 62 "},
            {function(b) b:writeString(string.rep("x", 32767)) b:setPosition(0) b:writeByte(1) end,
             nil, 32769},
        }
        for i, l in ipairs(layouts) do
            local b = BA.New()
            l[1](b)
            if l[2] then assert(hex(b:getSendBytes()) == l[2], i .. ": " .. hex(b:getSendBytes())) end
            if l[3] then assert(b:getLength() == l[3], i .. ": " .. b:getLength()) end
        end
    )lua");
}

TEST_F(ByteArrayScriptTest, BodiesWithZeroBytesSurviveBothWays) {
    // The body is 11 bytes: one zero byte, the int 1, a string of length 3 with a zero inside, and
    // a final zero. Code that took a zero as the end of the text would lose all of it.
    // getSendBytes returns the whole body even after the reads have moved the position. In
    // loadBytesOffset the start counts from zero: from 2, three bytes give "\0y\0".
    run(R"lua(
        local body = "\0\1\0\0\0" .. "\3\0a\0b" .. "\0"
        local b = BA.New()
        b:loadBytes(body, 0)
        assert(b:getLength() == #body)
        assert(b:readByte() == 0)
        assert(b:readInt() == 1)
        assert(b:readString() == "a\0b")
        assert(b:readUByte() == 0)
        assert(b:getSendBytes() == body, hex(b:getSendBytes()))

        local w = BA.New()
        w:writeInt(0)
        w:writeString("\0\0")
        local out = w:getSendBytes()
        assert(#out == 8 and out == "\0\0\0\0\2\0\0\0", hex(out))

        local o = BA.New()
        o:loadBytesOffset("xx\0y\0zz", 2, 3)
        assert(o:getSendBytes() == "\0y\0")
    )lua");
}

TEST_F(ByteArrayScriptTest, ReadsGiveScriptNumbersAndTexts) {
    // The raw literal leaves the escapes to Lua, where \254 is decimal; C++ would read it as
    // octal. A string length beyond the data is cut to what is there, so length 9 with two bytes
    // left gives "ab", whereas fixed-width reads fail. The byte 255 is not valid UTF-8 and comes
    // back as the three bytes of U+FFFD. In the round trip the numbers and the boolean take 16
    // bytes and the string 2 + 6, so the position is 24, with "!" still unread as byte 25.
    run(R"lua(
        local function reader(s) local b = BA.New() b:loadBytes(s, 0) return b end
        assert(reader("\254\255"):readUShort() == 65534)
        assert(reader("\254\255"):readShort() == -2)
        assert(reader("\255"):readByte() == -1)
        assert(reader("\255"):readUByte() == 255)
        assert(reader("\255\255\255\255"):readUInt() == 4294967295)
        assert(reader("\255\255\255\255\255\255\255\255"):readNumber() == -1)
        assert(reader("\7"):readBoolean() == true)
        assert(reader("\0\0"):readString() == "")
        assert(reader("\3\0abc"):readString() == "abc")
        assert(reader("\3\0\0\0abc"):readIntString() == "abc")
        assert(reader("\9\0ab"):readString() == "ab")
        assert(reader("\2\0\255z"):readString() == "\239\191\189z")

        -- Every field written from Lua reads back.
        local w = BA.New()
        w:writeByte(-128) w:writeBoolean(true) w:writeShort(-32768) w:writeInt(-2147483648)
        w:writeNumber(-2^53) w:writeString("h\195\169llo") w:writeStringNoLenth("!")
        local r = reader(w:getSendBytes())
        assert(r:readByte() == -128 and r:readBoolean() == true and r:readShort() == -32768)
        assert(r:readInt() == -2147483648 and r:readNumber() == -2^53)
        assert(r:readString() == "h\195\169llo")
        assert(r:getPosition() == 24 and r:getLength() == 25)
    )lua");
}

TEST_F(ByteArrayScriptTest, PositionsSendBytesAndLength) {
    // Reads move the position, two bytes per short, but getSendBytes ignores it. After reSet the
    // object needs init before it can be written again. The last load starts at source index 1, so
    // "yz" lands on bytes 1 and 2 of 03 00 00 00; the final zero stays and the position returns to
    // 0.
    run(R"lua(
        local b = BA.New()
        b:loadBytes("\1\0\2\0\3\0\4\0", 0)
        assert(b:readShort() == 1 and b:readShort() == 2)
        assert(b:getPosition() == 4)
        assert(b:getSendBytes() == "\1\0\2\0\3\0\4\0")
        b:setPosition(6)
        assert(b:readShort() == 4)
        b:reSet()
        assert(b:getLength() == 0)
        b:init()
        assert(b:getLength() == 0 and b:getPosition() == 0)
        b:writeInt(3)
        assert(b:getSendBytes() == "\3\0\0\0")
        -- Loading again writes at the position, keeps the longer tail and rewinds.
        b:setPosition(1)
        b:loadBytes("xyz", 1)
        assert(b:getSendBytes() == "\3yz\0" and b:getPosition() == 0)
    )lua");
}

TEST_F(ByteArrayScriptTest, ErrorsReachTheScript) {
    // Written bytes cannot be read back from the same object, not even after setPosition(0); they
    // must first be loaded, as reader does. String lengths are signed, so FF FF means -1, and
    // 32767 bytes is the most writeString takes. writeInt wraps large finite values, but
    // writeNumber refuses 2^63, one more than a signed 64-bit integer holds. The pcall lines pass
    // the object explicitly, because the colon form would make the call before pcall could catch
    // its error. A load of nil or "" leaves the position at 1, while a real load rewinds it.
    run(R"lua(
        local function reader(s) local b = BA.New() b:loadBytes(s, 0) return b end
        local function reset() local b = BA.New() b:reSet() return b end
        local cases = {
            {function() reader("\1"):readShort() end, "ByteArray.readShort: read past the end"},
            {function() reader("\1\0\0"):readInt() end, "read past the end"},
            {function() reader(""):readByte() end, "nothing loaded to read"},
            {function() BA.New():readByte() end, "nothing loaded to read"},
            {function() local b = BA.New() b:writeInt(1) b:setPosition(0) b:readInt() end, "nothing loaded"},
            {function() reset():readInt() end, "ByteArray.readInt: the byte array was reset"},
            {function() reset():writeInt(1) end, "the byte array was reset"},
            {function() reset():getSendBytes() end, "the byte array was reset"},
            {function() reset():setPosition(0) end, "the byte array was reset"},
            {function() BA.New():writeStringNoLenth() end, "writeStringNoLenth: a string is required"},
            {function() reader("\255\255"):readString() end, "negative string length -1"},
            {function() reader("\0\0\0\128"):readIntString() end, "negative string length -2147483648"},
            {function() BA.New():writeString(string.rep("x", 32768)) end, "32768 UTF-8 bytes"},
            {function() BA.New():writeNumber(1/0) end, "writeNumber: argument 1 expected integer"},
            {function() BA.New():writeNumber(-1/0) end, "got -inf"},
            {function() BA.New():writeNumber(0/0) end, "got nan"},
            {function() BA.New():writeNumber(2^63) end, "got 9.2233720368548e+18"},
            {function() BA.New():writeInt(1/0) end, "writeInt: argument 1 expected finite number"},
            {function() BA.New():writeShort(0/0) end, "expected finite number"},
            {function() BA.New():writeInt("1") end, "argument 1 expected integer, got string"},
            {function() BA.New():writeBoolean(1) end, "argument 1 expected boolean"},
            {function() BA.New():setPosition(-1) end, "position -1 is outside"},
            {function() BA.New():loadBytes("ab", 5) end, "start position 5"},
            {function() BA.New():loadBytes({}, 0) end, "expected string (bytes)"},
            {function() BA.New():loadBytesOffset("abc", 2, 2) end, "run past"},
        }
        for _, c in ipairs(cases) do fails(c[1], c[2]) end

        -- A refused write leaves the body as it was, so the next field still lines up.
        local b = BA.New()
        b:writeShort(1)
        pcall(b.writeString, b, string.rep("x", 40000))
        pcall(b.writeNumber, b, 0/0)
        b:writeShort(2)
        assert(b:getSendBytes() == "\1\0\2\0", hex(b:getSendBytes()))
        -- A failed read leaves the position, so the script can read what is there.
        local r = reader("\5\0\255\255")
        assert(r:readShort() == 5)
        assert(not pcall(r.readInt, r))
        assert(r:getPosition() == 2 and r:readShort() == -1)
        -- Absent data does nothing.
        local w = BA.New()
        w:writeByte(1)
        w:loadBytes(nil, 0)
        w:loadBytes("", 0)
        assert(w:getPosition() == 1 and w:getLength() == 1)
    )lua");
}

}  // namespace
