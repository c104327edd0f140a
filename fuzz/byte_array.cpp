// Received bodies are untrusted: any bytes, read as any sequence of fields, give values
// or a ByteArrayError, and every text read back is well-formed UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/net/ByteArray.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using GameLib::socket::ByteArray;
    using GameLib::socket::decodeUtf8;
    if (size == 0) return 0;
    // The first byte picks how many of the following bytes choose reads; the rest is the body.
    std::size_t plan = std::min<std::size_t>(data[0] % 32, size - 1);
    const std::uint8_t* ops = data + 1;
    ByteArray b;
    b.loadBytes(ByteArray::Bytes(ops + plan, size - 1 - plan), 0);
    for (std::size_t k = 0; k < plan; ++k) {
        try {
            switch (ops[k] % 12) {
                case 0:
                    b.readByte();
                    break;
                case 1:
                    b.readUByte();
                    break;
                case 2:
                    b.readBoolean();
                    break;
                case 3:
                    b.readShort();
                    break;
                case 4:
                    b.readUShort();
                    break;
                case 5:
                    b.readInt();
                    break;
                case 6:
                    b.readUInt();
                    break;
                case 7:
                    b.readNumber();
                    break;
                case 8:
                case 9: {
                    std::string text = ops[k] % 12 == 8 ? b.readString() : b.readIntString();
                    if (decodeUtf8(text) != text) std::abort();  // not well-formed
                    break;
                }
                case 10:
                    b.setPosition(ops[k] / 12);
                    break;
                case 11:
                    b.writeString(std::string_view(reinterpret_cast<const char*>(ops), plan));
                    break;
            }
        } catch (const GameLib::socket::ByteArrayError&) {
        }
        if (b.getPosition() > b.getLength() + 255) std::abort();
    }
    return 0;
}
