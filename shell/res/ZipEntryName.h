#pragma once

#include <string>
#include <string_view>

// An archive entry's stored name ("/" separated) split at its last separator.
struct ZipEntryName {
    std::string_view directory;  // with its trailing "/"; empty for a top-level entry
    std::string_view fileName;   // empty for a folder entry

    static ZipEntryName split(std::string_view name);
};

// Why writing `name` below the target folder could land outside it: an absolute name ("/x",
// "\x", "C:x") or a ".." segment, with "\" counted as a separator too because Windows takes it
// for one. Empty when the name is safe.
std::string unsafeEntryName(std::string_view name);
