#include "shell/res/LengthTrailer.h"

#include <cstring>

size_t LengthTrailer::split(const uint8_t* chunk, size_t n, int64_t received) {
    if (received <= fileBytes_) return n;
    const int64_t k = received - fileBytes_;  // the last k bytes received are trailer bytes
    if (k < static_cast<int64_t>(n)) {
        // The payload ends inside this chunk; nothing can have been collected before it.
        keep(chunk + (n - static_cast<size_t>(k)), static_cast<size_t>(k));
        return n - static_cast<size_t>(k);
    }
    keep(chunk, n);
    return 0;
}

void LengthTrailer::keep(const uint8_t* bytes, size_t n) {
    if (n > static_cast<size_t>(length - index_)) throw Overflow();
    std::memcpy(bytes_.data() + index_, bytes, n);
    index_ += static_cast<int>(n);
}

int32_t LengthTrailer::declaredLength() const {
    const uint32_t value = static_cast<uint32_t>(bytes_[2]) | static_cast<uint32_t>(bytes_[3]) << 8 |
                           static_cast<uint32_t>(bytes_[4]) << 16 | static_cast<uint32_t>(bytes_[5]) << 24;
    return static_cast<int32_t>(value);
}
