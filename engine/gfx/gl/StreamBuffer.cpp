/*
 * Hands out stretches of one GL buffer, one after another, each starting at a multiple of 64
 * bytes. write() and map() both go through take(), which moves the cursor and starts a fresh store
 * when a request does not fit.
 */
#include "engine/gfx/gl/StreamBuffer.h"

#include <GLES3/gl3.h>

#include <algorithm>

namespace engine::gl {

namespace {
constexpr size_t smallest = size_t{64} << 10;
constexpr size_t alignment = 64;
}  // namespace

StreamBuffer::~StreamBuffer() {
    if (name_) glDeleteBuffers(1, &name_);
}

size_t StreamBuffer::take(size_t bytes) {
    if (!name_) glGenBuffers(1, &name_);
    glBindBuffer(GL_ARRAY_BUFFER, name_);
    // With a capacity of 65536 and the cursor at 64960, 1000 bytes do not fit: glBufferData gives
    // a new store of the same capacity and writing restarts at 0.
    if (cursor_ + bytes > capacity_) {
        capacity_ = std::max({capacity_, bytes, smallest});
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
        cursor_ = 0;
    }
    const size_t offset = cursor_;
    // Rounds up to the alignment: 100 bytes at offset 64 move the cursor to 192.
    cursor_ = (offset + bytes + alignment - 1) / alignment * alignment;
    return offset;
}

size_t StreamBuffer::write(const void* data, size_t bytes) {
    const size_t offset = take(bytes);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    return offset;
}

// Unsynchronized: what earlier draws read lies before the cursor or in an orphaned store, so
// writing never waits for them.
void* StreamBuffer::map(size_t bytes, size_t& offset) {
    offset = take(bytes);
    return glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                            GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
}

bool StreamBuffer::unmap() {
    // glUnmapBuffer acts on the bound buffer, and another may have been bound since map().
    glBindBuffer(GL_ARRAY_BUFFER, name_);
    return glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
}

}  // namespace engine::gl
