#pragma once

#include <cstdio>
#include <string>

#include "engine/core/Stream.h"

namespace engine {

enum class FileMode {
    Read,       // existing file, read only
    ReadWrite,  // existing file, read and write
    Create,     // created or truncated, read and write
};

// A buffered stream on a file. `read` and `write` are virtual so that derived streams can transform
// the bytes by their file position (decrypting or scrambling streams).
class FileStream : public ReadStream {
public:
    static constexpr size_t defaultBufferSize = 4096;

    // Throws IoError naming the path and the cause when the file cannot be opened.
    explicit FileStream(std::string path, FileMode mode = FileMode::Read,
                        size_t bufferSize = defaultBufferSize);
    ~FileStream() override;

    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    size_t read(uint8_t* buffer, size_t offset, size_t count) override;
    // Writes all `count` bytes from buffer[offset ...] at the current position.
    virtual void write(const uint8_t* buffer, size_t offset, size_t count);
    void flush();

    void seek(int64_t position) override;
    int64_t position() const override;
    int64_t length() const override;
    void close() override;
    bool isOpen() const override { return file_ != nullptr; }

    const std::string& path() const { return path_; }
    FileMode mode() const { return mode_; }
    bool canWrite() const { return mode_ != FileMode::Read; }

private:
    enum class LastOp { None, Read, Write };

    void requireOpen(const char* operation) const;
    // C streams need a positioning call between a read and a write in either direction.
    void switchTo(LastOp op);
    [[noreturn]] void fail(const char* operation, int error) const;

    std::string path_;
    FileMode mode_;
    std::FILE* file_ = nullptr;
    LastOp lastOp_ = LastOp::None;
};

}  // namespace engine
