/*
 * Feeds byte streams straight into SocketFrameReader, with no socket, and checks which bodies come
 * out. A frame is a two-byte length, low byte first, followed by that many bytes. The reader keeps
 * its place between calls to feed, so the tests vary the piece size and look at that state after
 * whole, broken and abandoned frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/net/SocketFrameReader.h"

namespace {

using GameLib::socket::SocketFrameReader;
using Body = std::vector<uint8_t>;

// The low byte goes first: 300 is 0x012C and becomes 2C 01. Texts must stay within 32767 bytes, as
// the reader takes the length as signed.
Body frame(const std::string& text) {
    // Sized once: growing a two-byte vector here trips GCC's -Warray-bounds on the copy.
    Body f(2 + text.size());
    f[0] = static_cast<uint8_t>(text.size() & 0xFF);
    f[1] = static_cast<uint8_t>(text.size() >> 8);
    std::copy(text.begin(), text.end(), f.begin() + 2);
    return f;
}

Body concat(std::initializer_list<Body> parts) {
    Body out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Case {
    const char* name;
    Body stream;
    size_t piece;  // bytes per feed; 0: all at once
    std::vector<std::string> bodies;
};

TEST(SocketFrameReader, CutsTheStreamIntoBodiesWhateverThePieces) {
    const std::string big(300, 'x');
    const std::vector<Case> cases = {
        {"one frame byte by byte", frame("hello"), 1, {"hello"}},
        {"several frames in one piece",
         concat({frame("a"), frame("bc"), frame("def")}),
         0,
         {"a", "bc", "def"}},
        {"300 bytes, length 0x2C 0x01, in pieces of 7", frame(big), 7, {big}},
        {"a frame of length 0 carries nothing", concat({frame(""), frame("z")}), 0, {"z"}},
        {"the length split across pieces", concat({frame("ab"), frame("cd")}), 3, {"ab", "cd"}},
        {"a body of zero bytes inside", frame(std::string("a\0b", 3)), 2, {std::string("a\0b", 3)}},
    };
    EXPECT_EQ(frame(big)[0], 0x2C);
    EXPECT_EQ(frame(big)[1], 0x01);
    for (const auto& c : cases) {
        SocketFrameReader reader;
        std::vector<std::string> got;
        size_t piece = c.piece ? c.piece : c.stream.size();
        for (size_t at = 0; at < c.stream.size(); at += piece) {
            size_t n = std::min(piece, c.stream.size() - at);
            ASSERT_TRUE(reader.feed(c.stream.data() + at, n, [&](std::span<const uint8_t> b) {
                got.emplace_back(b.begin(), b.end());
            })) << c.name;
        }
        EXPECT_EQ(got, c.bodies) << c.name;
        // Both counters at zero mean that the reader stands between frames, with nothing left
        // over.
        EXPECT_EQ(reader.msgLen, 0) << c.name;
        EXPECT_EQ(reader.readNum, 0) << c.name;
    }
}

TEST(SocketFrameReader, StopsAtANegativeLength) {
    SocketFrameReader reader;
    // 00 80 is 0x8000, which is -32768 as a signed 16-bit value. The whole frame behind it must
    // not come out, because after a bad length the next boundary is unknown.
    Body stream = concat({frame("ok"), Body{0x00, 0x80, 'x'}, frame("never")});
    std::vector<std::string> got;
    EXPECT_FALSE(reader.feed(stream.data(), stream.size(),
                             [&](std::span<const uint8_t> b) { got.emplace_back(b.begin(), b.end()); }));
    EXPECT_EQ(got, std::vector<std::string>{"ok"});
    EXPECT_EQ(reader.badLength(), -32768);
}

TEST(SocketFrameReader, ResetDropsTheFrameInProgress) {
    SocketFrameReader reader;
    Body half{10, 0, 'a', 'b'};
    std::vector<std::string> got;
    auto keep = [&](std::span<const uint8_t> b) { got.emplace_back(b.begin(), b.end()); };
    reader.feed(half.data(), half.size(), keep);
    EXPECT_EQ(reader.msgLen, 10);
    // Counts body bytes only; the two length bytes are not included.
    EXPECT_EQ(reader.readNum, 2);
    // Without the reset, the five bytes of the next frame would be taken as bytes 3 to 7 of the
    // ten-byte body, and nothing would be handed over.
    reader.reset();
    Body next = frame("new");
    reader.feed(next.data(), next.size(), keep);
    EXPECT_EQ(got, std::vector<std::string>{"new"});
}

}  // namespace
