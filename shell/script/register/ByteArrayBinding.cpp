// GameLib.socket.ByteArray. Byte arrays cross as Lua strings, zero bytes included.
// The 8-, 16- and 32-bit writes take their number modulo 2^bits: the protocol has
// unsigned reads but no unsigned writes, so writeInt(0xFFFFFFFF) and writeInt(-1) both
// stand for the same four bytes. writeNumber refuses what has no 64-bit integer form.
#include "engine/script/Binding.h"
#include "shell/net/ByteArray.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

namespace {

using engine::script::Wrapping;
using GameLib::socket::ByteArray;

void writeByte(ByteArray& b, Wrapping<std::uint8_t> v) {
    b.writeByte(v);
}
void writeShort(ByteArray& b, Wrapping<std::int16_t> v) {
    b.writeShort(v);
}
void writeInt(ByteArray& b, Wrapping<std::int32_t> v) {
    b.writeInt(v);
}
// The checked 64-bit conversion truncates toward zero and refuses infinities, NaN and
// values out of range, with the binding layer's wording; the result is an exact double.
void writeNumber(ByteArray& b, std::int64_t v) {
    b.writeNumber(static_cast<double>(v));
}
// One copy, straight into the Lua string.
engine::script::Bytes getSendBytes(const ByteArray& b) {
    return b.content();
}

}  // namespace

void registerByteArray(engine::script::ScriptState& state) {
    state.beginClass<ByteArray>("GameLib.socket.ByteArray")
        .constructor<>()
        .method<&ByteArray::init>("init")
        .method<&ByteArray::loadBytes>("loadBytes")
        .method<&ByteArray::loadBytesOffset>("loadBytesOffset")
        .method<&ByteArray::readByte>("readByte")
        .method<&writeByte>("writeByte")
        .method<&ByteArray::readBoolean>("readBoolean")
        .method<&ByteArray::writeBoolean>("writeBoolean")
        .method<&ByteArray::readShort>("readShort")
        .method<&writeShort>("writeShort")
        .method<&ByteArray::readInt>("readInt")
        .method<&writeInt>("writeInt")
        .method<&ByteArray::readNumber>("readNumber")
        .method<&writeNumber>("writeNumber")
        .method<&ByteArray::readString>("readString")
        .method<&ByteArray::writeString>("writeString")
        .method<&ByteArray::writeStringNoLenth>("writeStringNoLenth")
        .method<&ByteArray::getPosition>("getPosition")
        .method<&ByteArray::setPosition>("setPosition")
        .method<&ByteArray::readUByte>("readUByte")
        .method<&ByteArray::readUShort>("readUShort")
        .method<&ByteArray::readUInt>("readUInt")
        .method<&ByteArray::readIntString>("readIntString")
        .method<&ByteArray::getLength>("getLength")
        .method<&getSendBytes>("getSendBytes")
        .method<&ByteArray::reSet>("reSet")
        .end();
}

}  // namespace LuaFramework
