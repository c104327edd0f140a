#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace engine {

class ApplicationPackageError : public std::runtime_error {
public:
    enum class Kind {
        NotFound,  // no such package file, or no such entry in it
        Damaged,   // not a zip archive, truncated, or entry data that fails its check
        Io,        // the file cannot be opened or read
        Stopped,   // the caller's keepGoing answered false
    };
    ApplicationPackageError(Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The application package file of the Android platform kind: a zip archive whose entries are
// read by name ("assets/gamelua/Game.lua"). Stored and deflated entries; no passwords.
// Every failure throws ApplicationPackageError; malformed URLs throw UrlError.
class ApplicationPackage {
public:
    // Opens the archive and reads its directory.
    explicit ApplicationPackage(std::string path);
    ~ApplicationPackage();
    ApplicationPackage(const ApplicationPackage&) = delete;
    ApplicationPackage& operator=(const ApplicationPackage&) = delete;

    const std::string& path() const { return path_; }
    bool contains(const std::string& entry) const;

    // The uncompressed bytes of `entry`, checked against its CRC. `keepGoing`, when given, is
    // asked between chunks; once it answers false the read throws with Kind::Stopped.
    // Safe from several threads: reads of one package take turns.
    std::vector<uint8_t> read(const std::string& entry, const std::function<bool()>& keepGoing = {}) const;

    // One-off reads that open the package for this read alone, so concurrent calls do not wait
    // for each other.
    static std::vector<uint8_t> readEntry(const std::string& packagePath, const std::string& entry,
                                          const std::function<bool()>& keepGoing = {});
    // `url` is "jar:file://<package>!/<entry>".
    static std::vector<uint8_t> readUrl(std::string_view url, const std::function<bool()>& keepGoing = {});

private:
    std::string path_;
    zip* archive_ = nullptr;
    mutable std::mutex mutex_;
};

}  // namespace engine
