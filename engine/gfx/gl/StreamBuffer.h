#pragma once

#include <cstddef>

namespace engine::gl {

// A GL array buffer refilled at every draw (instance matrices, vertices put together on the CPU).
// Each write goes after the last one; when the buffer is full it is orphaned and written from the
// start, so that a draw never waits for the GPU to finish reading an earlier one. Its storage is
// kept from frame to frame and grows to the largest write. Main thread, on the device's context.
class StreamBuffer {
public:
    StreamBuffer() = default;
    ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    // Copies `bytes` into the buffer, which is left bound as GL_ARRAY_BUFFER; returns their offset.
    size_t write(const void* data, size_t bytes);
    // Room for `bytes` mapped for writing in place (no copy of a gathered array), its offset in
    // `offset`; null when the driver cannot map. Every map is followed by unmap before a draw
    // reads the buffer; unmap is false when the driver lost what was written.
    void* map(size_t bytes, size_t& offset);
    bool unmap();
    unsigned name() const { return name_; }

private:
    // Binds the buffer and takes `bytes` after the last write (orphaning a full buffer).
    size_t take(size_t bytes);

    unsigned name_ = 0;
    size_t capacity_ = 0, cursor_ = 0;
};

}  // namespace engine::gl
