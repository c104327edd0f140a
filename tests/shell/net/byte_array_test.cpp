// The byte array codec at the native level: wire layouts, reads back, positions,
// loading, and every refused use leaving the object unchanged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "shell/net/ByteArray.h"

namespace {

using GameLib::socket::ByteArray;
using GameLib::socket::ByteArrayError;
using Bytes = std::vector<std::uint8_t>;

// Copies the characters one to one, so a length in the text is the same length in bytes.
Bytes bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

// Builds an array that reads accept. A ByteArray that has only been written to refuses every read
// tried here, so the read tests go through loadBytes, which also puts the position back at 0.
ByteArray loaded(const Bytes& body) {
    ByteArray b;
    b.loadBytes(ByteArray::Bytes(body), 0);
    return b;
}

// One write and the whole buffer it must leave in a fresh array; the name only labels a failure.
struct Layout {
    const char* name;
    std::function<void(ByteArray&)> write;
    Bytes expected;
};

// Strings carry a two-byte count, raw text carries none, and an absent string writes nothing at
// all while an empty one still writes the count 00 00. Numbers are cut toward zero and stored as
// signed 64-bit integers: -1.9 becomes -1, eight bytes of FF, where rounding down would give -2
// and start with FE. 2^40+3 puts 3 in byte 0 and 1 in byte 5, since 2^40 is 256 to the fifth
// power.
TEST(ByteArrayTest, WritesLayFieldsOutLittleEndian) {
    const std::vector<Layout> layouts = {
        {"byte 0x7F", [](ByteArray& b) { b.writeByte(0x7F); }, {0x7F}},
        {"byte 0xFF", [](ByteArray& b) { b.writeByte(0xFF); }, {0xFF}},
        {"true", [](ByteArray& b) { b.writeBoolean(true); }, {0x01}},
        {"false", [](ByteArray& b) { b.writeBoolean(false); }, {0x00}},
        {"short -2", [](ByteArray& b) { b.writeShort(-2); }, {0xFE, 0xFF}},
        {"short 0x1234", [](ByteArray& b) { b.writeShort(0x1234); }, {0x34, 0x12}},
        {"int 1", [](ByteArray& b) { b.writeInt(1); }, {0x01, 0x00, 0x00, 0x00}},
        {"int -2", [](ByteArray& b) { b.writeInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"int 0x01020304", [](ByteArray& b) { b.writeInt(0x01020304); }, {0x04, 0x03, 0x02, 0x01}},
        {"number -1.9", [](ByteArray& b) { b.writeNumber(-1.9); }, Bytes(8, 0xFF)},
        {"number 1.9", [](ByteArray& b) { b.writeNumber(1.9); }, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"number 2^40+3", [](ByteArray& b) { b.writeNumber(1099511627779.0); }, {3, 0, 0, 0, 0, 1, 0, 0}},
        {"number -2^63",
         [](ByteArray& b) { b.writeNumber(-9223372036854775808.0); },
         {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {"empty string", [](ByteArray& b) { b.writeString(""); }, {0x00, 0x00}},
        {"abc", [](ByteArray& b) { b.writeString("abc"); }, {0x03, 0x00, 0x61, 0x62, 0x63}},
        {"UTF-8 string", [](ByteArray& b) { b.writeString("\xC3\xA9"); }, {0x02, 0x00, 0xC3, 0xA9}},
        {"zero bytes inside",
         [](ByteArray& b) { b.writeString(std::string_view("a\0b", 3)); },
         {0x03, 0x00, 0x61, 0x00, 0x62}},
        {"absent string", [](ByteArray& b) { b.writeString(std::nullopt); }, {}},
        {"ill-formed string",
         [](ByteArray& b) { b.writeString("a\xFF"); },
         {0x04, 0x00, 0x61, 0xEF, 0xBF, 0xBD}},
        {"raw text", [](ByteArray& b) { b.writeStringNoLenth("abc"); }, {0x61, 0x62, 0x63}},
        {"raw empty text", [](ByteArray& b) { b.writeStringNoLenth(""); }, {}},
        {"reversed",
         [](ByteArray& b) {
             // The bytes that get reversed are those of the argument; the result is written to the
             // array like other data.
             b.reverseBytes(ByteArray::Bytes(Bytes{1, 2, 3}));
         },
         {3, 2, 1}},
        {"overwrite inside",
         [](ByteArray& b) {
             // writeInt leaves the position at 4. Going back to 1 makes the next write replace one
             // byte rather than insert it, so the length stays 4.
             b.writeInt(0);
             b.setPosition(1);
             b.writeByte(9);
         },
         {0, 9, 0, 0}},
        {"gap before a far position",
         [](ByteArray& b) {
             // A position past the end is allowed and adds nothing by itself. The write that
             // follows fills bytes 0 to 2 with zeros and puts 7 at index 3, for a length of 4.
             b.setPosition(3);
             b.writeByte(7);
         },
         {0, 0, 0, 7}},
    };
    for (const auto& layout : layouts) {
        // A new array for each row, so that neither bytes nor position carry over from the row
        // before.
        ByteArray b;
        layout.write(b);
        EXPECT_EQ(b.getSendBytes(), layout.expected) << layout.name;
        EXPECT_EQ(b.getLength(), static_cast<std::int64_t>(layout.expected.size())) << layout.name;
    }
}

// The signed and unsigned readers share the same bytes and differ only in meaning: FE FF is
// 0xFFFE, which is 65534 unsigned and 65534 - 65536 = -2 signed.
TEST(ByteArrayTest, ReadsGiveBackWhatTheBytesMean) {
    EXPECT_EQ(loaded({0xFE, 0xFF}).readUShort(), 65534);
    EXPECT_EQ(loaded({0xFE, 0xFF}).readShort(), -2);
    EXPECT_EQ(loaded({0xFF}).readByte(), -1);
    EXPECT_EQ(loaded({0xFF}).readUByte(), 255);
    // A byte other than 1 still reads as true, although writeBoolean stores exactly 1.
    EXPECT_TRUE(loaded({0x02}).readBoolean());
    EXPECT_FALSE(loaded({0x00}).readBoolean());
    EXPECT_EQ(loaded({0xFF, 0xFF, 0xFF, 0xFF}).readInt(), -1);
    EXPECT_EQ(loaded({0xFF, 0xFF, 0xFF, 0xFF}).readUInt(), 0xFFFFFFFFu);
    // The eight bytes are a signed integer, here -1, handed back as a floating-point value.
    EXPECT_EQ(loaded(Bytes(8, 0xFF)).readNumber(), -1.0);
    EXPECT_EQ(loaded({0x00, 0x00}).readString(), "");
    EXPECT_EQ(loaded({0x03, 0x00, 'a', 'b', 'c'}).readString(), "abc");
    // This reader takes a four-byte count where readString takes two; mixing them up would take
    // text for part of the count.
    EXPECT_EQ(loaded({0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}).readIntString(), "abc");
    // A count beyond the bytes left gives what is there.
    EXPECT_EQ(loaded({0x09, 0x00, 'a', 'b'}).readString(), "ab");
    EXPECT_EQ(loaded({0x09, 0x00, 0x00, 0x00, 'a'}).readIntString(), "a");
}

// The reads must follow the order and widths of the writes, because the buffer holds no type
// marks. The values sit at the edges of their ranges, where a lost sign bit would show.
TEST(ByteArrayTest, EveryWriteReadsBackInOrder) {
    ByteArray w;
    // writeByte keeps the low eight bits, so 0x80 comes back from the signed readByte as 128 - 256
    // = -128.
    w.writeByte(0x80);
    w.writeBoolean(true);
    w.writeShort(-32768);
    w.writeInt(std::numeric_limits<std::int32_t>::min());
    // This is -2^53; a double holds each whole number up to that magnitude exactly, so the
    // comparison needs no tolerance.
    w.writeNumber(-9007199254740992.0);
    w.writeString("h\xC3\xA9llo");
    // Raw text has no count, so no string read can find its end. It stays unread as the last four
    // bytes.
    w.writeStringNoLenth("tail");
    ByteArray r = loaded(w.getSendBytes());
    EXPECT_EQ(r.readByte(), -128);
    EXPECT_TRUE(r.readBoolean());
    EXPECT_EQ(r.readShort(), -32768);
    EXPECT_EQ(r.readInt(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r.readNumber(), -9007199254740992.0);
    EXPECT_EQ(r.readString(), "h\xC3\xA9llo");
    // The fixed-size fields take 16 bytes, then come the two-byte count and six bytes of text, as
    // the accented letter takes two. That gives position 24 and, with the tail, length 28.
    EXPECT_EQ(r.getPosition(), 1u + 1 + 2 + 4 + 8 + 2 + 6);
    EXPECT_EQ(r.getLength(), r.getPosition() + 4);
}

// What matters is how many replacements come out. A cut-off start of a valid sequence counts once,
// so E2 82 gives one, while bytes that cannot belong together count separately, so C0 AF gives
// two.
TEST(ByteArrayTest, IllFormedTextDecodesToReplacementCharacters) {
    struct Case {
        std::string in, out;
    };
    const std::string R = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes, well-formed
        {"a\x80z", "a" + R + "z"},                 // lone continuation byte
        {"\xC0\xAF", R + R},                       // overlong lead: each byte on its own
        {"\xE2\x82", R},                           // truncated at the end: one replacement
        {"\xE2\x82z", R + "z"},                    // truncated before a letter
        {"\xED\xA0\x80", R + R + R},               // a surrogate is not a second byte of ED
        {"\xF4\x90\x80\x80", R + R + R + R},       // above U+10FFFF
        {"\xF0\x9F\x98", R},                       // maximal part of three bytes
        {std::string("\0\xFF", 2), std::string("\0", 1) + R},
    };
    for (const auto& c : cases) EXPECT_EQ(GameLib::socket::decodeUtf8(c.in), c.out) << c.in;
    // readString decodes in the same way. Its count is in stored bytes, not in result bytes: three
    // bytes are read here and five come out.
    EXPECT_EQ(loaded({0x03, 0x00, 'a', 0xFF, 'b'}).readString(), "a" + R + "b");
}

TEST(ByteArrayTest, SendBytesAndLengthIgnoreThePosition) {
    const Bytes body = {1, 0, 2, 0, 3, 0, 4, 0};
    ByteArray b = loaded(body);
    b.readShort();
    b.readShort();
    EXPECT_EQ(b.getPosition(), 4u);
    EXPECT_EQ(b.getSendBytes(), body);
    EXPECT_EQ(b.getLength(), 8);
    // After reSet the length is still answered, as 0, while getPosition raises an error. init
    // makes the object usable again, empty and at position 0.
    b.reSet();
    EXPECT_EQ(b.getLength(), 0);
    b.init();
    EXPECT_EQ(b.getLength(), 0);
    EXPECT_EQ(b.getPosition(), 0u);
}

TEST(ByteArrayTest, LoadingWritesAtThePositionAndRewinds) {
    ByteArray b;
    b.writeStringNoLenth("abcdef");
    b.setPosition(2);
    // The second argument is an index into the source; the place written to is the current
    // position, here 2.
    b.loadBytes(ByteArray::Bytes(bytesOf("XYZ")), 1);  // "YZ" over "cd", the tail stays
    EXPECT_EQ(b.getSendBytes(), bytesOf("abYZef"));
    EXPECT_EQ(b.getPosition(), 0u);
    EXPECT_EQ(b.readUByte(), 'a');

    ByteArray o;
    // Takes four bytes of the source from index 3 on.
    o.loadBytesOffset(ByteArray::Bytes(bytesOf("0123456789")), 3, 4);
    EXPECT_EQ(o.getSendBytes(), bytesOf("3456"));
    EXPECT_EQ(o.readUByte(), '3');
    o.setPosition(4);
    // The count is capped at the length of the whole source, not at what lies after the offset.
    // Here 100 becomes 2 and fits from offset 0; offset 2 with count 2 on three bytes is still
    // refused, as the refusal table shows.
    o.loadBytesOffset(ByteArray::Bytes(bytesOf("ab")), 0, 100);  // min(length, count)
    EXPECT_EQ(o.getSendBytes(), bytesOf("3456ab"));

    // Absent or empty data changes nothing, not even the position or the reader.
    ByteArray w;
    w.writeInt(5);
    w.loadBytes(std::nullopt, 0);
    w.loadBytes(ByteArray::Bytes(), 0);
    w.loadBytesOffset(std::nullopt, 0, 0);
    // A load that did its work would have moved the position back to 0.
    EXPECT_EQ(w.getPosition(), 4u);
    EXPECT_THROW(w.readByte(), ByteArrayError);

    // Loading from the end of the data adds nothing but makes the object readable.
    ByteArray e;
    e.writeByte(42);
    // A start equal to the source length is accepted; one more would be refused. The load still
    // rewinds, so the 42 written before it is the next byte read.
    e.loadBytes(ByteArray::Bytes(bytesOf("abc")), 3);
    EXPECT_EQ(e.readUByte(), 42);
}

// One forbidden use: make builds the starting state, act must throw ByteArrayError, and message is
// a part of the error text, not the whole of it.
struct Refusal {
    const char* name;
    std::function<ByteArray()> make;
    std::function<void(ByteArray&)> act;
    const char* message;
};

TEST(ByteArrayTest, RefusedOperationsRaiseAndChangeNothing) {
    // Holds two bytes, so the comparison of content and position after the refusal has something
    // to compare.
    auto writer = [] {
        ByteArray b;
        b.writeShort(7);
        return b;
    };
    // Three bytes are enough for a two-byte count but one short of an int or a four-byte count.
    auto body = [] { return loaded({0x01, 0x00, 0x02}); };
    auto reset = [] {
        ByteArray b;
        b.reSet();
        return b;
    };
    // Counts are signed: FF FF is -1 and FE FF FF FF is -2. A negative count is refused, unlike a
    // count that is too large, which is cut to the bytes left.
    auto negativeCount = [] { return loaded({0xFF, 0xFF, 'a'}); };
    auto negativeLongCount = [] { return loaded({0xFE, 0xFF, 0xFF, 0xFF, 'a'}); };
    // One byte more than 32767, the largest value of the signed two-byte count.
    const std::string longText(32768, 'x');
    // The input alone would fit; the limit applies to the text after repair, which is three times
    // as long.
    const std::string longUtf8(16384, '\xFF');  // 16384 replacements: 49152 bytes
    const std::vector<Refusal> refusals = {
        {"int past the end", body, [](ByteArray& b) { b.readInt(); }, "read past the end"},
        {"number past the end", body, [](ByteArray& b) { b.readNumber(); }, "read past the end"},
        {"count past the end", [] { return loaded({0x01}); }, [](ByteArray& b) { b.readString(); },
         "read past the end"},
        {"long count past the end", body, [](ByteArray& b) { b.readIntString(); }, "read past the end"},
        {"read from a writer",
         [&] {
             ByteArray b = writer();
             // Rewinding puts two bytes ahead of the read, so it can fail only because nothing was
             // loaded, not because the data ran out.
             b.setPosition(0);
             return b;
         },
         [](ByteArray& b) { b.readShort(); }, "nothing loaded"},
        {"read after reSet", reset, [](ByteArray& b) { b.readByte(); }, "reset"},
        {"write after reSet", reset, [](ByteArray& b) { b.writeInt(1); }, "reset"},
        {"absent string after reSet", reset, [](ByteArray& b) { b.writeString(std::nullopt); }, "reset"},
        {"load after reSet", reset, [](ByteArray& b) { b.loadBytes(ByteArray::Bytes(bytesOf("a")), 0); },
         "reset"},
        {"position after reSet", reset, [](ByteArray& b) { b.getPosition(); }, "reset"},
        {"send bytes after reSet", reset, [](ByteArray& b) { b.getSendBytes(); }, "reset"},
        {"raw text without a string", writer, [](ByteArray& b) { b.writeStringNoLenth(std::nullopt); },
         "a string is required"},
        {"negative count", negativeCount, [](ByteArray& b) { b.readString(); }, "negative string length -1"},
        {"negative long count", negativeLongCount, [](ByteArray& b) { b.readIntString(); },
         "negative string length -2"},
        {"string over 32767 bytes", writer, [&](ByteArray& b) { b.writeString(longText); },
         "32768 UTF-8 bytes"},
        {"repaired string over 32767 bytes", writer, [&](ByteArray& b) { b.writeString(longUtf8); },
         "49152 UTF-8 bytes"},
        {"number inf", writer, [](ByteArray& b) { b.writeNumber(INFINITY); }, "inf is not a whole number"},
        {"number -inf", writer, [](ByteArray& b) { b.writeNumber(-INFINITY); }, "-inf is not"},
        {"number nan", writer, [](ByteArray& b) { b.writeNumber(NAN); }, "nan is not"},
        {"number 2^63", writer, [](ByteArray& b) { b.writeNumber(9223372036854775808.0); },
         "signed 64-bit range"},
        {"number -2^64", writer, [](ByteArray& b) { b.writeNumber(-18446744073709551616.0); },
         "signed 64-bit"},
        {"negative position", writer, [](ByteArray& b) { b.setPosition(-1); }, "position -1 is outside"},
        {"position over 2^31-1", writer, [](ByteArray& b) { b.setPosition(1ll << 31); }, "is outside"},
        {"start past the data", writer, [](ByteArray& b) { b.loadBytes(ByteArray::Bytes(bytesOf("ab")), 3); },
         "start position 3"},
        {"negative start", writer, [](ByteArray& b) { b.loadBytes(ByteArray::Bytes(bytesOf("ab")), -1); },
         "start position -1"},
        {"offset past the data", writer,
         [](ByteArray& b) { b.loadBytesOffset(ByteArray::Bytes(bytesOf("abc")), 2, 2); }, "run past"},
        {"negative count to load", writer,
         [](ByteArray& b) { b.loadBytesOffset(ByteArray::Bytes(bytesOf("abc")), 0, -1); },
         "must not be negative"},
    };
    for (const auto& r : refusals) {
        ByteArray b = r.make();
        // getLength answers in every state, even after reSet, so it can be called outside the try
        // block.
        const std::int64_t length = b.getLength();
        std::uint32_t position = 0;
        Bytes content;
        // For the reset rows these two calls throw as well; the defaults then stay and are not
        // compared later.
        try {
            position = b.getPosition();
            content = b.getSendBytes();
        } catch (const ByteArrayError&) {
        }
        try {
            r.act(b);
            // Reached only if act did not throw. The failure is not fatal, so the remaining rows
            // still run.
            ADD_FAILURE() << r.name << ": no error";
        } catch (const ByteArrayError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(r.message)) << r.name;
        }
        EXPECT_EQ(b.getLength(), length) << r.name;
        // Only the reset rows have length 0, and there the two getters would throw.
        if (length > 0) {
            EXPECT_EQ(b.getPosition(), position) << r.name;
            EXPECT_EQ(b.getSendBytes(), content) << r.name;
        }
    }
}

TEST(ByteArrayTest, AFailedReadKeepsThePositionForTheNextRead) {
    ByteArray b = loaded({0x05, 0x00, 0xFF, 0xFF});
    EXPECT_EQ(b.readShort(), 5);
    // Two bytes are left and an int needs four. The failed read must not use them up, so the next
    // readShort still finds FF FF, which is -1.
    EXPECT_THROW(b.readInt(), ByteArrayError);
    EXPECT_EQ(b.getPosition(), 2u);
    EXPECT_EQ(b.readShort(), -1);
    EXPECT_THROW(b.readByte(), ByteArrayError);
}

}  // namespace
