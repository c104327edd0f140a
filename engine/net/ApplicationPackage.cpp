/*
 * Reads single entries out of a zip archive through libzip, within a byte limit and with a way to
 * stop. The constructor checks the path and opens the archive; stream() then finds an entry and
 * hands it to a sink chunk by chunk, and read() is stream() with a sink that collects. The static
 * functions open a package of their own for one call. A mutex guards the archive handle, and
 * libzip's errors become ApplicationPackageError through the helpers at the top.
 */
#include "engine/net/ApplicationPackage.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "engine/net/LocalUrl.h"

namespace engine {

namespace {
using Kind = ApplicationPackageError::Kind;

[[noreturn]] void fail(Kind kind, const std::string& message) {
    throw ApplicationPackageError(kind, message);
}

// Sorts libzip's codes by what the caller can conclude: file missing, system trouble, or bad
// content. Codes not listed, such as a failed CRC or a file that is no zip, count as Damaged.
Kind kindOf(const zip_error_t* error) {
    switch (zip_error_code_zip(error)) {
        case ZIP_ER_NOENT:
            return Kind::NotFound;
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL:
        case ZIP_ER_MEMORY:
            return Kind::Io;
        default:
            return Kind::Damaged;
    }
}

std::string describe(zip_error_t* error) {
    return zip_error_strerror(error);
}

std::string quoted(const std::string& entry) {
    return "\"" + entry + "\"";
}

[[noreturn]] void entryDamaged(const std::string& entry, const std::string& package,
                               const std::string& what) {
    fail(Kind::Damaged, "entry " + quoted(entry) + " of application package " + package + " is " + what);
}

// Picks the wording by kind: the Damaged branch throws inside entryDamaged(), so the last line is
// reached for NotFound and Io alone.
[[noreturn]] void entryFailed(zip_error_t* error, const std::string& entry, const std::string& package) {
    Kind kind = kindOf(error);
    if (kind == Kind::Damaged) entryDamaged(entry, package, "damaged: " + describe(error));
    fail(kind, "cannot read entry " + quoted(entry) + " of application package " + package + ": " +
                   describe(error));
}

// With atLeast the true size is unknown and size is just the bound that was passed: a limit of
// 1000 gives "more than 1000 bytes, over the limit of 1000 bytes".
[[noreturn]] void entryTooLarge(const std::string& entry, const std::string& package, uint64_t size,
                                uint64_t maxBytes, bool atLeast) {
    entryDamaged(entry, package,
                 (atLeast ? "more than " : "") + std::to_string(size) + " bytes, over the limit of " +
                     std::to_string(maxBytes) + " bytes for this read");
}
}  // namespace

ApplicationPackage::ApplicationPackage(std::string path) : path_(std::move(path)) {
    // Checked first so that a folder or a pipe gives a clear error instead of a blocked open.
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        int code = errno;
        // ENOTDIR means that a parent in the path is a plain file, so the package cannot exist
        // there either.
        if (code == ENOENT || code == ENOTDIR)
            fail(Kind::NotFound, "application package not found: " + path_);
        fail(Kind::Io,
             "cannot open application package " + path_ + ": " + std::generic_category().message(code));
    }
    if (!S_ISREG(info.st_mode)) fail(Kind::Io, "application package is not a file: " + path_);
    // libzip would take an empty file for an empty archive.
    if (info.st_size == 0)
        fail(Kind::Damaged, "application package " + path_ + " is empty, not a zip archive");

    zip_error_t error;
    zip_error_init(&error);
    // Start 0 and length -1 take the whole file.
    zip_source_t* source = zip_source_file_create(path_.c_str(), 0, -1, &error);
    if (source) {
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        // A successful open takes over the source; after a failed one it still belongs to this
        // code.
        if (!archive_) zip_source_free(source);
    }
    // Covers both failures, creating the source and opening the archive. The text is copied out
    // before zip_error_fini() releases the error, and that has to happen before fail() throws.
    if (!archive_) {
        Kind kind = kindOf(&error);
        std::string what = describe(&error);
        zip_error_fini(&error);
        if (kind == Kind::Damaged) fail(kind, "application package " + path_ + " is damaged: " + what);
        fail(kind, "cannot read application package " + path_ + ": " + what);
    }
    zip_error_fini(&error);
}

ApplicationPackage::~ApplicationPackage() {
    // Closes without writing anything back.
    if (archive_) zip_discard(archive_);
}

bool ApplicationPackage::contains(const std::string& entry) const {
    std::lock_guard lock(mutex_);
    return zip_name_locate(archive_, entry.c_str(), 0) >= 0;
}

std::vector<uint8_t> ApplicationPackage::read(const std::string& entry,
                                              const std::function<bool()>& keepGoing,
                                              uint64_t maxBytes) const {
    std::vector<uint8_t> data;
    // The sink accepts every chunk, so the read ends at the end of the entry or by an exception.
    // In the latter case the partial data is dropped and the caller gets none of it.
    stream(
        entry,
        [&](std::span<const uint8_t> chunk) {
            data.insert(data.end(), chunk.begin(), chunk.end());
            return true;
        },
        keepGoing, maxBytes);
    return data;
}

void ApplicationPackage::stream(const std::string& entry, const ChunkSink& sink,
                                const std::function<bool()>& keepGoing, uint64_t maxBytes) const {
    // Held for the whole read, sink calls included, because the open entry shares state with the
    // archive. It is declared before the file handle, so the entry is closed before the lock is
    // released.
    std::lock_guard lock(mutex_);

    zip_int64_t index = zip_name_locate(archive_, entry.c_str(), 0);
    if (index < 0) fail(Kind::NotFound, "no entry " + quoted(entry) + " in application package " + path_);
    auto at = static_cast<zip_uint64_t>(index);
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(archive_, at, 0, &info) != 0) entryFailed(zip_get_error(archive_), entry, path_);
    // libzip marks in info.valid which fields it filled in; the others must not be relied on.
    if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE) {
        entryDamaged(entry, path_, "encrypted, which is not supported");
    }
    // A size equal to the limit passes.
    if ((info.valid & ZIP_STAT_SIZE) && info.size > maxBytes)
        entryTooLarge(entry, path_, info.size, maxBytes, false);

    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive_, at, 0), zip_fclose);
    if (!file) entryFailed(zip_get_error(archive_), entry, path_);

    std::vector<uint8_t> chunk(chunkSize);
    uint64_t total = 0;
    for (;;) {
        // Asked before the first chunk too, so a read that is already cancelled delivers nothing.
        if (keepGoing && !keepGoing()) fail(Kind::Stopped, "reading " + quoted(entry) + " was stopped");
        // libzip checks the CRC when it reaches the end of the entry.
        zip_int64_t n = zip_fread(file.get(), chunk.data(), chunk.size());
        if (n < 0) entryFailed(zip_file_get_error(file.get()), entry, path_);
        if (n == 0) break;
        // The directory's size is not trusted: the data itself is counted.
        total += static_cast<uint64_t>(n);
        // Tested before the sink sees the chunk, so the sink gets at most maxBytes. With a limit
        // of 100000, a first chunk of 65536 passes; a second full one makes 131072 and throws.
        if (total > maxBytes) entryTooLarge(entry, path_, maxBytes, maxBytes, true);
        // Leaving here skips the rest of the entry, and with it the CRC check.
        if (!sink(std::span<const uint8_t>(chunk.data(), static_cast<size_t>(n)))) return;
    }
}

std::vector<uint8_t> ApplicationPackage::readEntry(const std::string& packagePath, const std::string& entry,
                                                   const std::function<bool()>& keepGoing,
                                                   uint64_t maxBytes) {
    // The temporary package lives until read() has returned, then closes its archive.
    return ApplicationPackage(packagePath).read(entry, keepGoing, maxBytes);
}

std::vector<uint8_t> ApplicationPackage::readUrl(std::string_view url, const std::function<bool()>& keepGoing,
                                                 uint64_t maxBytes) {
    PackageUrl parsed = PackageUrl::parse(url);
    return readEntry(parsed.packagePath, parsed.entry, keepGoing, maxBytes);
}

void ApplicationPackage::streamUrl(std::string_view url, const ChunkSink& sink,
                                   const std::function<bool()>& keepGoing, uint64_t maxBytes) {
    // A malformed URL throws here, before any file is opened.
    PackageUrl parsed = PackageUrl::parse(url);
    ApplicationPackage(parsed.packagePath).stream(parsed.entry, sink, keepGoing, maxBytes);
}

}  // namespace engine
