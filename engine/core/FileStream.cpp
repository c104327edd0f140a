/*
 * Reads and writes a file through a C stream, turning failures into IoError with the path in the
 * message. Each operation first checks that the stream is still open. Reads and writes then pass
 * through switchTo, which compares the direction with lastOp_ and repositions the stream when it
 * changes; seek resets that state. length also consults lastOp_, to push out buffered writes
 * before it asks for the size.
 */
#include "engine/core/FileStream.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

const char* fopenMode(FileMode mode) {
    switch (mode) {
        case FileMode::Read:
            return "rb";
        case FileMode::ReadWrite:
            return "r+b";
        case FileMode::Create:
            return "w+b";
    }
    return "rb";
}

const char* modeDescription(FileMode mode) {
    switch (mode) {
        case FileMode::Read:
            return "reading";
        case FileMode::ReadWrite:
            return "reading and writing";
        case FileMode::Create:
            return "creating";
    }
    return "reading";
}

}  // namespace

FileStream::FileStream(std::string path, FileMode mode, size_t bufferSize)
    : path_(std::move(path)), mode_(mode) {
    file_ = std::fopen(path_.c_str(), fopenMode(mode));
    if (!file_) {
        // Saved first, because building the message may itself change errno.
        int error = errno;
        throw IoError("cannot open file '" + path_ + "' for " + modeDescription(mode) + ": " +
                      std::strerror(error));
    }
    // A directory opens fine for reading on Linux and only fails at the first read.
    struct stat info {};
    if (::fstat(::fileno(file_), &info) == 0 && S_ISDIR(info.st_mode)) {
        // The destructor does not run for a constructor that throws, so the file has to be closed
        // here.
        std::fclose(file_);
        file_ = nullptr;
        throw IoError("cannot open file '" + path_ + "' for " + modeDescription(mode) +
                      ": it is a directory");
    }
    // Must come before the first read or write on the stream. A size of 0 leaves the C library's
    // own buffering in place.
    if (bufferSize > 0) std::setvbuf(file_, nullptr, _IOFBF, bufferSize);
}

FileStream::~FileStream() {
    if (file_) std::fclose(file_);
}

size_t FileStream::read(uint8_t* buffer, size_t offset, size_t count) {
    requireOpen("read");
    if (count == 0) return 0;
    switchTo(LastOp::Read);
    size_t n = std::fread(buffer + offset, 1, count, file_);
    // A short count without an error is the end of the file: with 10 bytes left, a request for 16
    // returns 10 and the next one 0.
    if (n < count && std::ferror(file_)) {
        int error = errno;
        // The error flag is sticky; left set, it would make a later short read at the end of the
        // file look like a failure.
        std::clearerr(file_);
        fail("read", error);
    }
    return n;
}

void FileStream::write(const uint8_t* buffer, size_t offset, size_t count) {
    requireOpen("write");
    if (!canWrite()) throw IoError("cannot write to '" + path_ + "': opened for reading only");
    if (count == 0) return;
    switchTo(LastOp::Write);
    if (std::fwrite(buffer + offset, 1, count, file_) != count) fail("write", errno);
}

void FileStream::flush() {
    requireOpen("flush");
    if (std::fflush(file_) != 0) fail("flush", errno);
}

void FileStream::seek(int64_t position) {
    requireOpen("seek");
    if (position < 0) {
        throw IoError("cannot seek '" + path_ + "' to negative position " + std::to_string(position));
    }
    if (::fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) fail("seek", errno);
    // Seeking is itself a positioning call, so either direction may follow without another.
    lastOp_ = LastOp::None;
}

int64_t FileStream::position() const {
    requireOpen("position");
    off_t pos = ::ftello(file_);
    if (pos < 0) fail("position", errno);
    return pos;
}

int64_t FileStream::length() const {
    requireOpen("length");
    // Buffered writes are not in the file yet.
    if (lastOp_ == LastOp::Write && std::fflush(file_) != 0) fail("flush", errno);
    struct stat info {};
    if (::fstat(::fileno(file_), &info) != 0) fail("length", errno);
    return info.st_size;
}

void FileStream::close() {
    if (!file_) return;
    std::FILE* file = file_;
    // Cleared before fclose, which ends the stream even when it fails, so neither the destructor
    // nor a second close() touches it again.
    file_ = nullptr;
    if (std::fclose(file) != 0 && canWrite()) fail("close", errno);
}

void FileStream::requireOpen(const char* operation) const {
    if (!file_) throw IoError(std::string("cannot ") + operation + " '" + path_ + "': the stream is closed");
}

void FileStream::switchTo(LastOp op) {
    // Moving by 0 bytes keeps the position while meeting the C rule; runs in one direction skip it
    // and keep their buffer.
    if (lastOp_ != LastOp::None && lastOp_ != op && std::fseek(file_, 0, SEEK_CUR) != 0) {
        fail("seek", errno);
    }
    lastOp_ = op;
}

void FileStream::fail(const char* operation, int error) const {
    throw IoError(std::string(operation) + " failed on '" + path_ + "': " + std::strerror(error));
}

}  // namespace engine
