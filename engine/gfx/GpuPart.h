#pragma once

#include <memory>

namespace engine {

// What a resource keeps on the GPU (a texture name, buffers, a framebuffer), made and refreshed by
// the graphics device when the resource is first used there. A copy of the resource starts without
// one and makes its own; the part is freed with the resource, through the deleter the device gave.
template <class T>
class GpuPart {
public:
    GpuPart() = default;
    GpuPart(const GpuPart&) {}
    GpuPart& operator=(const GpuPart&) {
        part_.reset();
        return *this;
    }

    T* get() const { return part_.get(); }
    explicit operator bool() const { return part_ != nullptr; }
    void reset(T* part, void (*deleter)(T*)) { part_ = {part, deleter}; }
    void reset() { part_.reset(); }
    // Moves another's part into this one (copies never share one).
    void take(GpuPart& other) noexcept { part_ = std::move(other.part_); }

private:
    std::unique_ptr<T, void (*)(T*)> part_{nullptr, nullptr};
};

}  // namespace engine
