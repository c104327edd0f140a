// Files as streams of bytes: what a decrypting or scrambling stream derives from, and what an
// asset package can be loaded through. Bytes cross as Lua strings. No "New" here: the classes
// derived from it inherit statics, and each opens its files its own way (Lua's io is there for
// plain files).
#include <algorithm>
#include <limits>

#include "engine/core/FileStream.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"
#include "engine/script/bind/EngineEnums.h"

namespace engine::script {

namespace {

using Count = InRange<std::int32_t, 0, std::numeric_limits<std::int32_t>::max()>;
using Position = InRange<std::int64_t, 0, std::numeric_limits<std::int64_t>::max()>;

// Up to `count` bytes from the current position; "" at the end. Never allocates past the file.
std::string readBytes(FileStream& s, Count count) {
    const std::int64_t left = std::max<std::int64_t>(0, s.length() - s.position());
    std::string bytes(static_cast<size_t>(std::min<std::int64_t>(count, left)), '\0');
    size_t n = s.readFully(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    bytes.resize(n);
    return bytes;
}

void writeBytes(FileStream& s, Bytes bytes) {
    s.write(bytes.data(), 0, bytes.size());
}

}  // namespace

void registerStreamClasses(ScriptState& state) {
    state.beginClass<FileStream>("Engine.FileStream")
        .constant("ModeRead", static_cast<int>(FileMode::Read))
        .constant("ModeReadWrite", static_cast<int>(FileMode::ReadWrite))
        .constant("ModeCreate", static_cast<int>(FileMode::Create))
        .readonly<&FileStream::path>("Name")
        .readonly<&FileStream::isOpen>("isOpen")
        .readonly<&FileStream::canWrite>("CanWrite")
        .readonly<&FileStream::length>("Length")
        .property<&FileStream::position, [](FileStream& s, Position p) { s.seek(p); }>("Position")
        .method<&readBytes>("Read")
        .method<&writeBytes>("Write")
        .method<[](FileStream& s, Position p) { s.seek(p); }>("Seek")
        .method<&FileStream::flush>("Flush")
        .method<&FileStream::close>("Close")
        .method<&FileStream::close>("Dispose")
        .end();
}

}  // namespace engine::script
