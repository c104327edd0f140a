/*
 * Turns entry kinds into the words used in messages, and raw kind bytes back into enum values.
 */
#include "engine/assets/PackageFormat.h"

namespace engine {

const char* entryKindName(EntryKind kind) {
    switch (kind) {
        case EntryKind::Template:
            return "template";
        case EntryKind::Texture:
            return "texture";
        case EntryKind::Text:
            return "text";
        case EntryKind::Bytes:
            return "bytes";
        case EntryKind::Shader:
            return "shader";
        case EntryKind::Mesh:
            return "mesh";
        case EntryKind::Font:
            return "font";
    }
    return "unknown";
}

std::optional<EntryKind> entryKindFromByte(uint8_t value) {
    // The kinds run from 1 to 7 without gaps, so a range test is enough: 7 gives Font, while 0 and
    // 8 give nullopt.
    if (value >= static_cast<uint8_t>(EntryKind::Template) &&
        value <= static_cast<uint8_t>(EntryKind::Font)) {
        return static_cast<EntryKind>(value);
    }
    return std::nullopt;
}

}  // namespace engine
