/*
 * The reader keeps its place between feeds: headRead_ and msgLen tell whether the next byte
 * belongs to a length or a body, and readNum how far that body has come. Lengths and bodies that
 * lie whole in the fed bytes are read there; split ones are gathered in the two buffers.
 */
#include "shell/net/SocketFrameReader.h"

#include <algorithm>
#include <cstring>

namespace GameLib::socket {

bool SocketFrameReader::feed(const uint8_t* data, size_t size, const OnBody& onBody) {
    size_t at = 0;
    while (at < size) {
        if (msgLen == 0) {
            int16_t length;
            if (headRead_ == 0 && size - at >= headerLen) {  // the whole length here: read in place
                // The low byte comes first: 0x2C 0x01 gives 300, while 0xFF 0xFF gives -1.
                length = static_cast<int16_t>(static_cast<uint16_t>(data[at] | (data[at + 1] << 8)));
                at += headerLen;
            } else {
                headBuffer_[headRead_++] = data[at++];
                if (headRead_ < headerLen) continue;
                headRead_ = 0;
                length = static_cast<int16_t>(static_cast<uint16_t>(headBuffer_[0] | (headBuffer_[1] << 8)));
            }
            if (length < 0) {
                badLength_ = length;
                return false;
            }
            // A length of 0 leaves msgLen at 0, so the next bytes are read as a new length.
            msgLen = length;
            readNum = 0;
            continue;
        }
        const auto length = static_cast<size_t>(msgLen);
        if (readNum == 0 && size - at >= length) {  // all here: lent in place
            onBody({data + at, length});
            at += length;
            msgLen = 0;
            continue;
        }
        if (readNum == 0) bodyBuffer_.resize(length);
        // With 100 of 300 body bytes received and 500 more fed, this takes 200; the remaining 300
        // begin the next frame.
        size_t take = std::min(size - at, static_cast<size_t>(msgLen - readNum));
        std::memcpy(bodyBuffer_.data() + readNum, data + at, take);
        readNum += static_cast<int>(take);
        at += take;
        if (readNum == msgLen) {
            msgLen = 0;
            readNum = 0;
            onBody(bodyBuffer_);
        }
    }
    return true;
}

void SocketFrameReader::reset() {
    readNum = 0;
    msgLen = 0;
    headRead_ = 0;
    badLength_ = 0;
}

}  // namespace GameLib::socket
