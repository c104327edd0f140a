/*
 * Holds the screen size, orientation and sleep setting as plain values; the setters store what
 * they get, without checks or notifications.
 */
#pragma once

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

// Screen size and the device settings that games change.
class Screen {
public:
    // Both special values are negative, which keeps them apart from timeouts of zero or more.
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;

    Screen(int width, int height) : width_(width), height_(height) {}

    int width() const { return width_; }
    int height() const { return height_; }
    // Set by the host when the window or device changes size.
    void setResolution(int width, int height) {
        width_ = width;
        height_ = height;
    }
    float dpi() const { return dpi_; }

    ScreenOrientation orientation() const { return orientation_; }
    void setOrientation(ScreenOrientation o) { orientation_ = o; }
    // These flags are independent of orientation_: setOrientation() leaves them as they are.
    bool autorotateToPortrait = true;
    bool autorotateToPortraitUpsideDown = true;
    bool autorotateToLandscapeLeft = true;
    bool autorotateToLandscapeRight = true;

    int sleepTimeout() const { return sleepTimeout_; }
    void setSleepTimeout(int value) { sleepTimeout_ = value; }

private:
    int width_;
    int height_;
    // There is no setter, so dpi() returns this value for every screen.
    float dpi_ = 96;
    ScreenOrientation orientation_ = ScreenOrientation::AutoRotation;
    int sleepTimeout_ = SystemSetting;
};

}  // namespace engine
