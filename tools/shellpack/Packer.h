#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/PackageFormat.h"
#include "engine/assets/PackageWriter.h"

namespace shellpack {

// What a source file becomes in a package. The rule, by file extension (any case):
//   .json        an object template if its top-level object has "template": true, else text
//   .png .jpg .jpeg  a texture (the encoded file, checked to decode)
//   .txt .lua    text
//   .shader      a shader (checked to parse), named by the name its file declares
//   .obj         a mesh, converted from the OBJ model (see ObjImport.h)
//   anything else    bytes
// Every other entry is named by the file's stem ("ui/LoadingGo.json" -> "LoadingGo"). Sub-folders
// are packed too; files whose name starts with "." are skipped.
struct SourceFile {
    std::filesystem::path path;
    std::string name;
    engine::EntryKind kind;
};

// Throws std::runtime_error naming the file when its content does not fit its kind (malformed
// JSON or template, an image that does not decode).
engine::EntryKind classify(const std::filesystem::path& path, const std::vector<uint8_t>& content);

// The entry a file becomes: its kind, name and the bytes stored. Throws as classify does.
struct PackedEntry {
    engine::EntryKind kind;
    std::string name;
    std::vector<uint8_t> data;
};
PackedEntry packFile(const std::filesystem::path& path, std::vector<uint8_t> content);

// Packs every file below `sourceDir`, in path order, leaving out `skip` (the package being written,
// should it lie inside the folder). Throws std::runtime_error for a missing folder, an unreadable
// or invalid file, or two files that would make the same entry.
engine::PackageWriter packFolder(const std::filesystem::path& sourceDir,
                                 const std::filesystem::path& skip = {});

}  // namespace shellpack
