#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace GameLib::socket {

// Cuts a received byte stream into bodies: a 2-byte little-endian signed length, then that
// many body bytes. Bytes may arrive in any pieces. A frame of length 0 carries nothing and
// is skipped. A negative length leaves the stream unframeable: feed stops and reports it.
class SocketFrameReader {
public:
    // A body is lent for the call only: it points into the fed bytes or into the reader.
    using OnBody = std::function<void(std::span<const uint8_t>)>;

    // Calls `onBody` for every body completed by these bytes, in order. Returns false when a
    // negative length was read (the bytes after it are not looked at); `badLength` holds it.
    bool feed(const uint8_t* data, size_t size, const OnBody& onBody);
    void reset();

    int16_t badLength() const { return badLength_; }

    // The frame in progress, as the socket client names it.
    int readNum = 0;     // body bytes received so far
    int16_t msgLen = 0;  // body length; 0 while waiting for a length
    static constexpr int16_t headerLen = 2;

private:
    uint8_t headBuffer_[headerLen] = {};
    int headRead_ = 0;
    std::vector<uint8_t> bodyBuffer_;  // a body that came in pieces
    int16_t badLength_ = 0;
};

}  // namespace GameLib::socket
