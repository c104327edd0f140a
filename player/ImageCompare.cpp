/*
 * Compares two pictures pixel by pixel, collecting the count of differing pixels, the largest
 * difference and a picture of where they differ. Pictures of different sizes are unequal at once,
 * with only a message to say so.
 */
#include "player/ImageCompare.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace player {

ImageComparison compareImages(const engine::Texture& actual, const engine::Texture& reference,
                              int tolerance) {
    ImageComparison result;
    // The loop below indexes both pixel arrays with one counter, so the sizes have to match first.
    if (actual.width() != reference.width() || actual.height() != reference.height()) {
        result.message = "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) +
                         " differs from the reference's " + std::to_string(reference.width()) + "x" +
                         std::to_string(reference.height());
        return result;
    }
    const auto& a = actual.pixels();
    const auto& r = reference.pixels();
    std::vector<engine::Color32> diff(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // A pixel's difference is that of its worst channel, alpha included, not a sum.
        int d = std::max({std::abs(a[i].r - r[i].r), std::abs(a[i].g - r[i].g), std::abs(a[i].b - r[i].b),
                          std::abs(a[i].a - r[i].a)});
        // Taken before the tolerance test, so an equal result can still report a nonzero largest
        // difference.
        result.largestDifference = std::max(result.largestDifference, d);
        if (d > tolerance) {
            ++result.differingPixels;
            // Red starts at 128 so that small differences stay visible: a difference of 10 gives
            // 138, and 127 or more gives 255.
            diff[i] = {static_cast<uint8_t>(std::min(255, 128 + d)), 0, 0, 255};
        } else {
            diff[i] = {static_cast<uint8_t>(a[i].r / 4), static_cast<uint8_t>(a[i].g / 4),
                       static_cast<uint8_t>(a[i].b / 4), 255};
        }
    }
    result.equal = result.differingPixels == 0;
    if (!result.equal) {
        result.message = std::to_string(result.differingPixels) + " of " + std::to_string(a.size()) +
                         " pixels differ by more than " + std::to_string(tolerance) +
                         " (largest difference " + std::to_string(result.largestDifference) + ")";
        result.difference =
            std::make_shared<engine::Texture>(actual.width(), actual.height(), std::move(diff));
    }
    return result;
}

}  // namespace player
