/*
 * Encodes and decodes little-endian fields in one growable buffer whose single position serves
 * reads and writes alike. Every write ends in writeRaw, which overwrites in place or extends the
 * buffer; every read goes through take, which demands an earlier load and enough bytes left.
 * Loading is itself a write, followed by a rewind to 0 that switches reading on. After reSet there
 * is no buffer until init makes one, and the field methods throw.
 */
#include "shell/net/ByteArray.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "engine/core/Utf8.h"

namespace GameLib::socket {

namespace {

template <class T>
std::string text(T v) {
    return std::to_string(v);
}

[[noreturn]] void fail(const std::string& message) {
    throw ByteArrayError(message);
}

}  // namespace

std::string decodeUtf8(std::string_view bytes) {
    return engine::repairUtf8(bytes, engine::Utf8Replacement::PerMaximalPart);
}

namespace {

// A script's string as it is written: valid UTF-8 as it stands, anything else repaired, the valid
// prefix scanned once.
std::string_view writtenUtf8(std::string_view str, std::string& repaired) {
    // The returned view points into `str` or into `repaired`, so both must outlive it; valid text
    // is passed on without a copy.
    const std::size_t valid = engine::validUtf8Prefix(str);
    if (valid == str.size()) return str;
    repaired.assign(str.substr(0, valid));
    repaired += decodeUtf8(str.substr(valid));
    return repaired;
}

}  // namespace

ByteArray::ByteArray() {
    init();
}

void ByteArray::init() {
    reSet();
    stream_.emplace();
}

void ByteArray::reSet() {
    stream_.reset();
    position_ = 0;
    reader_ = false;
}

std::vector<std::uint8_t>& ByteArray::stream() {
    if (!stream_) fail("the byte array was reset: call init first");
    return *stream_;
}

const std::vector<std::uint8_t>& ByteArray::stream() const {
    if (!stream_) fail("the byte array was reset: call init first");
    return *stream_;
}

// ---- loading ------------------------------------------------------------------------

void ByteArray::load(Bytes data, std::size_t from, std::size_t count) {
    // The write starts at the current position and does not shorten older content: loading 3 bytes
    // at position 0 over 10 leaves 7 old ones behind them.
    writeRaw(data.data() + from, count);
    position_ = 0;
    reader_ = true;
}

void ByteArray::loadBytes(std::optional<Bytes> data, std::int32_t startPosition) {
    stream();
    // Absent or empty data returns before load, so it does not switch reading on. A start equal to
    // the size passes the next test: it loads 0 bytes, yet still rewinds and enables reading.
    if (!data || data->empty()) return;
    if (startPosition < 0 || static_cast<std::size_t>(startPosition) > data->size()) {
        fail("start position " + text(startPosition) + " is outside the " + text(data->size()) +
             " bytes given");
    }
    load(*data, startPosition, data->size() - startPosition);
}

void ByteArray::loadBytesOffset(std::optional<Bytes> data, std::int32_t offset, std::int32_t count) {
    stream();
    if (!data || data->empty()) return;
    if (offset < 0 || count < 0)
        fail("offset " + text(offset) + " and count " + text(count) + " must not be negative");
    // The count is cut to the whole size given, not to what follows the offset: of 10 bytes,
    // offset 0 with count 20 loads 10, while offset 4 with count 20 is refused.
    std::size_t n = std::min<std::size_t>(data->size(), count);
    if (static_cast<std::size_t>(offset) + n > data->size()) {
        fail(text(n) + " bytes from offset " + text(offset) + " run past the " + text(data->size()) +
             " bytes given");
    }
    load(*data, offset, n);
}

// ---- reads --------------------------------------------------------------------------

const std::uint8_t* ByteArray::take(std::size_t n) {
    const auto& s = stream();
    if (!reader_) fail("nothing loaded to read: call loadBytes first");
    // setPosition may have moved past the end; the test keeps the unsigned subtraction from
    // wrapping to a huge count.
    std::size_t left = position_ < s.size() ? s.size() - position_ : 0;
    if (n > left) {
        fail("read past the end: " + text(n) + " bytes wanted at position " + text(position_) + " of " +
             text(s.size()));
    }
    const std::uint8_t* p = s.data() + position_;
    position_ += n;
    return p;
}

template <class T>
T ByteArray::readLittle() {
    using U = std::make_unsigned_t<T>;
    const std::uint8_t* p = take(sizeof(T));
    U u = 0;
    // Byte k lands at bit 8*k whatever the host's byte order: 34 12 gives 0x1234, and FE FF read
    // as a signed 16-bit value gives -2.
    for (std::size_t k = 0; k < sizeof(T); ++k) u |= static_cast<U>(static_cast<U>(p[k]) << (8 * k));
    return static_cast<T>(u);  // two's complement, as C++20 defines it
}

std::int8_t ByteArray::readByte() {
    return readLittle<std::int8_t>();
}
std::uint8_t ByteArray::readUByte() {
    return readLittle<std::uint8_t>();
}
bool ByteArray::readBoolean() {
    return readLittle<std::uint8_t>() != 0;
}
std::int16_t ByteArray::readShort() {
    return readLittle<std::int16_t>();
}
std::uint16_t ByteArray::readUShort() {
    return readLittle<std::uint16_t>();
}
std::int32_t ByteArray::readInt() {
    return readLittle<std::int32_t>();
}
std::uint32_t ByteArray::readUInt() {
    return readLittle<std::uint32_t>();
}
// A double holds every whole number exactly only up to 2^53 in magnitude; beyond that the value
// may be rounded, so 9007199254740993 is returned as 9007199254740992.
double ByteArray::readNumber() {
    return static_cast<double>(readLittle<std::int64_t>());
}

// A count beyond the bytes left yields the bytes that are there.
template <class Count>
std::string ByteArray::readCounted() {
    const std::size_t start = position_;
    const auto count = static_cast<std::int64_t>(readLittle<Count>());
    if (count < 0) {
        // The prefix has been consumed by now, so it is given back before throwing; the next read
        // starts at the same count again.
        position_ = start;
        fail("negative string length " + text(count) + " at position " + text(start));
    }
    const auto& s = *stream_;
    std::size_t left = position_ < s.size() ? s.size() - position_ : 0;
    // With this clamp take cannot run past the end: a count of 10 with 4 bytes left returns those
    // 4 and leaves the position at the end.
    std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(count));
    const std::uint8_t* p = take(n);
    return decodeUtf8({reinterpret_cast<const char*>(p), n});
}

std::string ByteArray::readString() {
    return readCounted<std::int16_t>();
}
std::string ByteArray::readIntString() {
    return readCounted<std::int32_t>();
}

// ---- writes -------------------------------------------------------------------------

void ByteArray::writeRaw(const std::uint8_t* data, std::size_t n) {
    auto& s = stream();
    if (n == 0) return;
    if (position_ + n > static_cast<std::size_t>(kMaxLength)) {
        fail("the byte array would exceed " + text(kMaxLength) + " bytes");
    }
    if (position_ + n > s.size()) s.resize(position_ + n);  // a gap before the position reads as zeros
    std::memcpy(s.data() + position_, data, n);
    position_ += n;
}

template <class T>
void ByteArray::writeLittle(T v) {
    using U = std::make_unsigned_t<T>;
    auto u = static_cast<U>(v);
    std::uint8_t bytes[sizeof(T)];
    for (std::size_t k = 0; k < sizeof(T); ++k) bytes[k] = static_cast<std::uint8_t>(u >> (8 * k));
    writeRaw(bytes, sizeof(T));
}

void ByteArray::writeByte(std::uint8_t b) {
    writeLittle(b);
}
void ByteArray::writeBoolean(bool b) {
    writeLittle<std::uint8_t>(b ? 1 : 0);
}
void ByteArray::writeShort(std::int16_t v) {
    writeLittle(v);
}
void ByteArray::writeInt(std::int32_t v) {
    writeLittle(v);
}

void ByteArray::writeNumber(double v) {
    double t = std::trunc(v);
    // [-2^63, 2^63): both bounds are exact doubles; NaN fails every comparison.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) {
        char shown[48];
        std::snprintf(shown, sizeof shown, "%.17g", v);
        // NaN is spelled out because printf may show it with a sign.
        fail(std::string(std::isnan(v) ? "nan" : shown) +
             " is not a whole number in the signed 64-bit range");
    }
    writeLittle(static_cast<std::int64_t>(t));
}

// Lua strings are bytes: what is not UTF-8 goes out as U+FFFD, as readString would read it.
void ByteArray::writeString(std::optional<std::string_view> str) {
    stream();
    if (!str) return;
    std::string repaired;
    const std::string_view utf8 = writtenUtf8(*str, repaired);
    // Measured after the repair, which can lengthen the text: 20000 stray FF bytes become 60000
    // bytes of U+FFFD and are refused.
    if (utf8.size() > kMaxStringBytes) {
        fail("a string of " + text(utf8.size()) + " UTF-8 bytes is longer than the " + text(kMaxStringBytes) +
             " its 16-bit count holds");
    }
    // Count and text are two writes; testing their sum first keeps the count from going out alone
    // when the text would not fit. "abc" needs 5 bytes: 03 00 61 62 63.
    if (position_ + 2 + utf8.size() > static_cast<std::size_t>(kMaxLength)) {
        fail("the byte array would exceed " + text(kMaxLength) + " bytes");
    }
    writeLittle(static_cast<std::int16_t>(utf8.size()));
    writeRaw(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
}

// No count goes out, so a reader must know the length by other means, and kMaxStringBytes does not
// apply. An absent string throws here, where writeString skips it.
void ByteArray::writeStringNoLenth(std::optional<std::string_view> str) {
    stream();
    if (!str) fail("a string is required");
    std::string repaired;
    const std::string_view utf8 = writtenUtf8(*str, repaired);
    writeRaw(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
}

void ByteArray::reverseBytes(std::optional<Bytes> bytes) {
    stream();
    if (!bytes || bytes->empty()) return;
    std::vector<std::uint8_t> reversed(bytes->rbegin(), bytes->rend());
    writeRaw(reversed.data(), reversed.size());
}

// ---- position and content -------------------------------------------------------------

std::uint32_t ByteArray::getPosition() const {
    stream();
    return static_cast<std::uint32_t>(position_);
}

// Positions past the end are accepted without growing the buffer: a read there finds 0 bytes left,
// and a non-empty write first extends the buffer.
void ByteArray::setPosition(std::int64_t v) {
    stream();
    if (v < 0 || v > kMaxLength) fail("position " + text(v) + " is outside 0 to " + text(kMaxLength));
    position_ = static_cast<std::size_t>(v);
}

std::int64_t ByteArray::getLength() const {
    return stream_ ? static_cast<std::int64_t>(stream_->size()) : 0;
}

// Starts at the first byte wherever the position stands, and copies, so the result survives later
// changes.
std::vector<std::uint8_t> ByteArray::getSendBytes() const {
    Bytes b = content();
    return {b.begin(), b.end()};
}

ByteArray::Bytes ByteArray::content() const {
    const auto& s = stream();
    return {s.data(), s.size()};
}

}  // namespace GameLib::socket
