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

constexpr zip_uint64_t kChunk = 64 * 1024;
// A damaged directory may claim any size; reserve no more than this up front.
constexpr zip_uint64_t kReserveLimit = 16 * 1024 * 1024;

[[noreturn]] void fail(Kind kind, const std::string& message) {
    throw ApplicationPackageError(kind, message);
}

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

[[noreturn]] void entryFailed(zip_error_t* error, const std::string& entry, const std::string& package) {
    Kind kind = kindOf(error);
    if (kind == Kind::Damaged) entryDamaged(entry, package, "damaged: " + describe(error));
    fail(kind, "cannot read entry " + quoted(entry) + " of application package " + package + ": " +
                   describe(error));
}
}  // namespace

ApplicationPackage::ApplicationPackage(std::string path) : path_(std::move(path)) {
    // Checked first so that a folder or a pipe gives a clear error instead of a blocked open.
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        int code = errno;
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
    zip_source_t* source = zip_source_file_create(path_.c_str(), 0, -1, &error);
    if (source) {
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!archive_) zip_source_free(source);
    }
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
    if (archive_) zip_discard(archive_);
}

bool ApplicationPackage::contains(const std::string& entry) const {
    std::lock_guard lock(mutex_);
    return zip_name_locate(archive_, entry.c_str(), 0) >= 0;
}

std::vector<uint8_t> ApplicationPackage::read(const std::string& entry,
                                              const std::function<bool()>& keepGoing) const {
    std::lock_guard lock(mutex_);

    zip_int64_t index = zip_name_locate(archive_, entry.c_str(), 0);
    if (index < 0) fail(Kind::NotFound, "no entry " + quoted(entry) + " in application package " + path_);
    auto at = static_cast<zip_uint64_t>(index);
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(archive_, at, 0, &info) != 0) entryFailed(zip_get_error(archive_), entry, path_);
    if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE) {
        entryDamaged(entry, path_, "encrypted, which is not supported");
    }

    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive_, at, 0), zip_fclose);
    if (!file) entryFailed(zip_get_error(archive_), entry, path_);

    std::vector<uint8_t> data;
    if (info.valid & ZIP_STAT_SIZE) data.reserve(std::min(info.size, kReserveLimit));
    for (;;) {
        if (keepGoing && !keepGoing()) fail(Kind::Stopped, "reading " + quoted(entry) + " was stopped");
        size_t filled = data.size();
        data.resize(filled + kChunk);
        // libzip checks the CRC when it reaches the end of the entry.
        zip_int64_t n = zip_fread(file.get(), data.data() + filled, kChunk);
        if (n < 0) entryFailed(zip_file_get_error(file.get()), entry, path_);
        data.resize(filled + static_cast<size_t>(n));
        if (n == 0) break;
    }
    return data;
}

std::vector<uint8_t> ApplicationPackage::readEntry(const std::string& packagePath, const std::string& entry,
                                                   const std::function<bool()>& keepGoing) {
    return ApplicationPackage(packagePath).read(entry, keepGoing);
}

std::vector<uint8_t> ApplicationPackage::readUrl(std::string_view url,
                                                 const std::function<bool()>& keepGoing) {
    PackageUrl parsed = PackageUrl::parse(url);
    return readEntry(parsed.packagePath, parsed.entry, keepGoing);
}

}  // namespace engine
