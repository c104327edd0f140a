#include "shell/net/SocketFrameReader.h"

#include <algorithm>
#include <cstring>

namespace GameLib::socket {

bool SocketFrameReader::feed(const uint8_t* data, size_t size, const std::function<void(Body&&)>& onBody) {
    size_t at = 0;
    while (at < size) {
        if (msgLen == 0) {
            headBuffer_[headRead_++] = data[at++];
            if (headRead_ < headerLen) continue;
            headRead_ = 0;
            auto length = static_cast<int16_t>(static_cast<uint16_t>(headBuffer_[0] | (headBuffer_[1] << 8)));
            if (length < 0) {
                badLength_ = length;
                return false;
            }
            msgLen = length;
            readNum = 0;
            if (msgLen > 0) bodyBuffer_.resize(static_cast<size_t>(msgLen));
            continue;
        }
        size_t take = std::min(size - at, static_cast<size_t>(msgLen - readNum));
        std::memcpy(bodyBuffer_.data() + readNum, data + at, take);
        readNum += static_cast<int>(take);
        at += take;
        if (readNum == msgLen) {
            msgLen = 0;
            readNum = 0;
            onBody(std::move(bodyBuffer_));
            bodyBuffer_ = Body();
        }
    }
    return true;
}

void SocketFrameReader::reset() {
    readNum = 0;
    msgLen = 0;
    headRead_ = 0;
    bodyBuffer_ = Body();
    badLength_ = 0;
}

}  // namespace GameLib::socket
