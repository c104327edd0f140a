#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// Where an entry lies in its archive's bytes: from its local header to the end of its stored data.
struct ZipEntrySpan {
    uint64_t begin = 0;
    uint64_t end = 0;
};

// Every entry's span, in central directory order, read from the directory at the archive's end
// (zip64 records included). Throws std::runtime_error when the directory or a local header
// cannot be read, or an entry's data runs past the archive.
std::vector<ZipEntrySpan> readEntrySpans(std::span<const uint8_t> archive);

// The indices of two entries that share bytes (the lower one first), or nothing when no two do.
// Writers never share data between entries; archives that do make many large files from a
// small one.
std::optional<std::pair<size_t, size_t>> firstOverlap(const std::vector<ZipEntrySpan>& spans);
