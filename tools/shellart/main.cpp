// shellart: makes the procedural images that example data folders ship, so that
// no binary art is kept in the repository.
//
//   shellart gradient OUT.png WxH TOP BOTTOM     vertical gradient, colours as RRGGBB
//   shellart badge OUT.png SIZE FILL RING        a filled disc with a ring, on transparency
//   shellart backdrop OUT.png WxH TOP BOTTOM EDGE  the gradient with bands of EDGE at the left and
//                                                right edges, so a screenshot shows where it ends
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Texture.h"

namespace {

// Draws one image in memory and writes it as a PNG, with the first argument choosing the drawing.
// main matches the command and its exact argument count, parses sizes and colours, and passes the
// texture from gradient, backdrop or badge to the codec. A backdrop is a finished gradient with
// its sides painted over. Bad sizes and colours throw while the arguments are parsed, so they end
// in a message and exit code 1 before a file is written.
engine::Color32 parseColor(const std::string& hex) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    // The length needs its own test because from_chars would also take FFF or eight digits. The
    // end test refuses text that is only partly hexadecimal, such as 12345G.
    if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size())
        throw std::invalid_argument("bad colour '" + hex + "' (expected RRGGBB)");
    // Red is in the highest byte and each cast keeps the low eight bits: FF8000 gives 255, 128 and
    // 0.
    return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value),
            255};
}

// Accepts whole decimal numbers from 1 to the texture limit. Parsing stops at the first character
// that is not a digit, so comparing end with the end of the text is what refuses 12px.
int parseInt(const std::string& text) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 1 || v > engine::Texture::maxSize)
        throw std::invalid_argument("bad size '" + text + "'");
    return v;
}

uint8_t mix(uint8_t a, uint8_t b, float t) {
    // The subtraction is done in int, so a falling channel works too: from 200 to 100 at t = 0.25
    // gives 175.
    return static_cast<uint8_t>(std::lround(a + (b - a) * t));
}

engine::Texture gradient(int w, int h, engine::Color32 top, engine::Color32 bottom) {
    engine::Texture tex(w, h);
    for (int y = 0; y < h; ++y) {
        // Dividing by h - 1 makes the first row exactly the top colour and the last exactly the
        // bottom one. A single row would divide zero by zero, so it takes the top colour.
        float t = h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0.0f;
        engine::Color32 c{mix(top.r, bottom.r, t), mix(top.g, bottom.g, t), mix(top.b, bottom.b, t), 255};
        for (int x = 0; x < w; ++x) tex.setPixel(x, y, c);
    }
    return tex;
}

engine::Texture backdrop(int w, int h, engine::Color32 top, engine::Color32 bottom, engine::Color32 edge) {
    engine::Texture tex = gradient(w, h, top, bottom);
    // A hundredth of the width, but at least one pixel: 1920 gives 19, while 50 divides to 0 and
    // is raised to 1.
    const int band = std::max(1, w / 100);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < band; ++x) {
            tex.setPixel(x, y, edge);
            tex.setPixel(w - 1 - x, y, edge);
        }
    }
    return tex;
}

engine::Texture badge(int size, engine::Color32 fill, engine::Color32 ring) {
    engine::Texture tex(size, size);
    float r = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance from the middle of the square to the pixel's centre, hence the halves,
            // which keep the disc symmetrical. With size 100, r is 50: the fill lies within 40,
            // the ring from there to 48, and the rest stays transparent.
            float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            engine::Color32 c{0, 0, 0, 0};
            if (d < r * 0.8f) {
                c = fill;
            } else if (d < r * 0.96f) {
                c = ring;
            }
            tex.setPixel(x, y, c);
        }
    }
    return tex;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::string cmd = argc > 1 ? argv[1] : "";
        if (cmd == "gradient" && argc == 6) {
            std::string size = argv[3];
            // The split is at the first x, so 64x32x2 leaves 32x2 as the height, which parseInt
            // refuses.
            size_t x = size.find('x');
            if (x == std::string::npos) throw std::invalid_argument("bad size '" + size + "' (expected WxH)");
            auto tex = gradient(parseInt(size.substr(0, x)), parseInt(size.substr(x + 1)),
                                parseColor(argv[4]), parseColor(argv[5]));
            engine::ImageCodec::writePngFile(tex, argv[2]);
        } else if (cmd == "backdrop" && argc == 7) {
            std::string size = argv[3];
            size_t x = size.find('x');
            if (x == std::string::npos) throw std::invalid_argument("bad size '" + size + "' (expected WxH)");
            auto tex = backdrop(parseInt(size.substr(0, x)), parseInt(size.substr(x + 1)),
                                parseColor(argv[4]), parseColor(argv[5]), parseColor(argv[6]));
            engine::ImageCodec::writePngFile(tex, argv[2]);
        } else if (cmd == "badge" && argc == 6) {
            auto tex = badge(parseInt(argv[3]), parseColor(argv[4]), parseColor(argv[5]));
            engine::ImageCodec::writePngFile(tex, argv[2]);
        } else {
            std::fputs(
                "usage: shellart gradient OUT.png WxH TOP BOTTOM\n"
                "       shellart badge OUT.png SIZE FILL RING\n"
                "       shellart backdrop OUT.png WxH TOP BOTTOM EDGE\n",
                stderr);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shellart: %s\n", e.what());
        return 1;
    }
    return 0;
}
