// The trailer split for every way a transfer can cut a body into chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/res/LengthTrailer.h"

namespace {

// Two leading bytes, then the length with its lowest byte first: 10 gives b0, b1, 0A, 00, 00, 00.
std::vector<uint8_t> trailer(uint32_t length, uint8_t b0 = 'L', uint8_t b1 = 'N') {
    return {b0,
            b1,
            static_cast<uint8_t>(length),
            static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length >> 16),
            static_cast<uint8_t>(length >> 24)};
}

struct Outcome {
    std::vector<uint8_t> file;
    bool overflow = false;
    bool matches = false;
};

// Feeds `body` in chunks of `chunk` bytes (the last one shorter), as the worker does.
Outcome feed(const std::vector<uint8_t>& body, int64_t fileBytes, size_t chunk) {
    // One splitter serves the whole body, because the trailer may be spread over several chunks.
    LengthTrailer t(fileBytes);
    Outcome out;
    int64_t received = 0;
    try {
        // `chunk` must be above zero, or the loop would not advance. An empty body skips the loop.
        for (size_t at = 0; at < body.size(); at += chunk) {
            size_t n = std::min(chunk, body.size() - at);
            // The running total includes the current chunk by the time split sees it.
            received += static_cast<int64_t>(n);
            // Only the first `keep` bytes of the chunk belong to the file; the rest is trailer.
            size_t keep = t.split(body.data() + at, n, received);
            out.file.insert(out.file.end(), body.begin() + at, body.begin() + at + keep);
        }
    } catch (const LengthTrailer::Overflow&) {
        // The throw comes before the insert, so the chunk that overflows adds nothing, while bytes
        // from earlier chunks stay in `file`.
        out.overflow = true;
    }
    out.matches = !out.overflow && t.matches();
    return out;
}

std::vector<uint8_t> payloadOf(size_t n) {
    std::vector<uint8_t> p(n);
    // The values run 1, 8, 15 and repeat only after 256 bytes, so a lost or shifted byte shows up
    // in the comparison.
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 7 + 1);
    return p;
}

// `a` is taken by value, so the caller's payload can be used again.
std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LengthTrailer, EveryChunkSizeKeepsThePayloadAndReadsTheTrailer) {
    // Chunk sizes from single bytes to one chunk for all, so that the payload's end falls at
    // every position of a chunk and the trailer is cut at every place.
    for (size_t payload : {size_t(0), size_t(1), size_t(2), size_t(5), size_t(6), size_t(7), size_t(1000),
                           size_t(1024), size_t(4099)}) {
        const auto p = payloadOf(payload);
        // Leading bytes other than the default ones must match too: only the length decides.
        const auto body = concat(p, trailer(static_cast<uint32_t>(payload), 0xFF, 0x00));
        // Single steps up to 40, then 137, 234 and so on, to keep the long payloads quick. For
        // short bodies the last size is one more than the whole body.
        for (size_t chunk = 1; chunk <= body.size() + 1; chunk += (chunk < 40 ? 1 : 97)) {
            SCOPED_TRACE("payload " + std::to_string(payload) + ", chunks of " + std::to_string(chunk));
            Outcome out = feed(body, static_cast<int64_t>(payload), chunk);
            EXPECT_FALSE(out.overflow);
            EXPECT_TRUE(out.matches);
            EXPECT_EQ(out.file, p);
        }
    }
}

TEST(LengthTrailer, Outcomes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        int64_t fileBytes;
        bool overflow;
        bool matches;
        size_t fileLength;
    };
    // Rows with a negative fileBytes expect no file bytes and no match, even when the trailer
    // holds the same 32 bits as -7.
    const auto p = payloadOf(10);
    const Case cases[] = {
        {"wrong length", concat(p, trailer(11)), 10, false, false, 10},
        {"length read as signed 32 bits", concat(p, trailer(0xFFFFFFFF)), -1, true, false, 0},
        {"body longer than declared", concat(concat(p, trailer(10)), {1}), 10, true, false, 10},
        {"body shorter: trailer incomplete", concat(p, {'L', 'N'}), 10, false, false, 10},
        {"no declared length, short body", {1, 2, 3}, -7, false, false, 0},
        {"no declared length, longer body", concat(p, trailer(10)), -7, true, false, 0},
        {"no declared length, body of exactly 6", trailer(static_cast<uint32_t>(-7)), -7, false, true, 0},
    };
    for (const auto& c : cases) {
        // 1 and 3 cut the six trailer bytes apart, while 1024 takes any of these bodies whole.
        for (size_t chunk : {size_t(1), size_t(3), size_t(1024)}) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
            Outcome out = feed(c.body, c.fileBytes, chunk);
            EXPECT_EQ(out.overflow, c.overflow);
            EXPECT_EQ(out.matches, c.matches);
            // After an overflow the length kept depends on the chunk size: the 17-byte body leaves
            // 10 bytes in single steps but none as one chunk.
            if (!c.overflow) {
                EXPECT_EQ(out.file.size(), c.fileLength);
            }
        }
    }
}

}  // namespace
