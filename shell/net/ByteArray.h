#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace GameLib::socket {

// A misuse of a byte array (a read past the end, a use after reSet, a value the wire
// format cannot hold). The operation that raises it has changed nothing.
class ByteArrayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The binary codec of the server protocol: a growable little-endian byte buffer with
// one position shared by reads and writes. Writers are built and taken out with
// getSendBytes; received bodies are loaded with loadBytes and read field by field.
class ByteArray : public std::enable_shared_from_this<ByteArray> {
public:
    using Bytes = std::span<const std::uint8_t>;

    // Count prefix of writeString: a signed 16-bit number.
    static constexpr std::size_t kMaxStringBytes = 32767;
    // Positions and lengths stay within what a 32-bit position reports.
    static constexpr std::int64_t kMaxLength = 0x7FFFFFFF;

    ByteArray();

    void init();
    void reSet();

    void loadBytes(std::optional<Bytes> data, std::int32_t startPosition);
    void loadBytesOffset(std::optional<Bytes> data, std::int32_t offset, std::int32_t count);

    std::int8_t readByte();
    std::uint8_t readUByte();
    bool readBoolean();
    std::int16_t readShort();
    std::uint16_t readUShort();
    std::int32_t readInt();
    std::uint32_t readUInt();
    double readNumber();
    std::string readString();
    std::string readIntString();

    void writeByte(std::uint8_t b);
    void writeBoolean(bool b);
    void writeShort(std::int16_t v);
    void writeInt(std::int32_t v);
    // Truncated toward zero; infinities, NaN and values beyond the signed 64-bit range
    // are refused, since no count of bytes could stand for them.
    void writeNumber(double v);
    // An absent string writes nothing. Over kMaxStringBytes of UTF-8 is refused: the
    // 16-bit count could not hold it and every later field would be misread.
    void writeString(std::optional<std::string_view> str);
    void writeStringNoLenth(std::optional<std::string_view> str);
    // The bytes at the current position in reverse order.
    void reverseBytes(std::optional<Bytes> bytes);

    std::uint32_t getPosition() const;
    void setPosition(std::int64_t v);
    std::int64_t getLength() const;
    std::vector<std::uint8_t> getSendBytes() const;
    // The whole content without a copy; valid until the next change.
    Bytes content() const;

private:
    std::vector<std::uint8_t>& stream();
    const std::vector<std::uint8_t>& stream() const;
    // The `n` bytes at the position, which moves past them; a read needs a reader.
    const std::uint8_t* take(std::size_t n);
    template <class T>
    T readLittle();
    template <class T>
    void writeLittle(T v);
    void writeRaw(const std::uint8_t* data, std::size_t n);
    template <class Count>
    std::string readCounted();
    void load(Bytes data, std::size_t from, std::size_t count);

    std::optional<std::vector<std::uint8_t>> stream_;
    std::size_t position_ = 0;
    bool reader_ = false;
};

// `bytes` as UTF-8 text: well-formed sequences unchanged, every maximal ill-formed
// part replaced by U+FFFD.
std::string decodeUtf8(std::string_view bytes);

}  // namespace GameLib::socket
