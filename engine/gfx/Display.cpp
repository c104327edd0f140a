/*
 * Holds the CPU frame and a non-owning pointer to the current display.
 */
#include "engine/gfx/Display.h"

namespace engine {

namespace {

Display* currentDisplay = nullptr;

}  // namespace

Display::Display(int width, int height)
    : frame_(std::make_unique<Texture>(width, height, "Frame")) {}

Display::~Display() {
    if (currentDisplay == this) currentDisplay = nullptr;
}

Display* Display::current() {
    return currentDisplay;
}

void Display::setCurrent(Display* display) {
    currentDisplay = display;
}

void Display::setSize(int width, int height) {
    if (width == frame_->width() && height == frame_->height()) return;
    // The new texture is built before the old one is released, so a size that throws leaves the
    // old frame in place.
    frame_ = std::make_unique<Texture>(width, height, "Frame");
}

void Display::beginFrame(Color clearColor) {
    frame_->fill(Color32::from(clearColor));
    ++frameCount_;
}

}  // namespace engine
