// Software drawing costs on a full-HD frame, the size the player composes by default.
#include <benchmark/benchmark.h>

#include "engine/gfx/Font.h"
#include "engine/gfx/ImageCodec.h"
#include "tests/support/Painter.h"

using namespace engine;

namespace {

constexpr int frameWidth = 1920, frameHeight = 1080;
const Rect fullFrame(0, 0, frameWidth, frameHeight);

// The casts wrap modulo 256, so colours repeat every 256 pixels while neighbours still differ: at
// x = 300, y = 5 the pixel is (44, 5, 41). The PNG benchmarks therefore don't work on a flat
// picture.
Texture opaqueImage(int w, int h, FilterMode filter) {
    Texture t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.setPixel(x, y, {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
    t.setFilterMode(filter);
    return t;
}

void fillRect(benchmark::State& state) {
    Texture frame(frameWidth, frameHeight);
    Painter canvas(frame);
    // Argument 0 gives alpha 1, argument 1 gives alpha 0.5. Frame, painter and colour are made
    // before the loop, so only the fill is timed.
    Color color(0.2f, 0.4f, 0.6f, state.range(0) ? 0.5f : 1.0f);
    for (auto _ : state) canvas.fillRect(fullFrame, color);
    // Items are destination pixels, 2,073,600 per iteration, so the reported rate is pixels per
    // second.
    state.SetItemsProcessed(state.iterations() * frameWidth * frameHeight);
}
BENCHMARK(fillRect)->ArgName("translucent")->Arg(0)->Arg(1);

// A background stretched over the whole frame, as a loading view draws it.
void drawImageScaled(benchmark::State& state) {
    Texture frame(frameWidth, frameHeight);
    Painter canvas(frame);
    // 512 x 288 has the frame's 16:9 shape, so both axes scale by the same 3.75.
    Texture image = opaqueImage(512, 288, state.range(0) ? FilterMode::Bilinear : FilterMode::Point);
    for (auto _ : state) canvas.drawImage(image, Rect(0, 0, 512, 288), fullFrame);
    state.SetItemsProcessed(state.iterations() * frameWidth * frameHeight);
}
BENCHMARK(drawImageScaled)->ArgName("bilinear")->Arg(0)->Arg(1);

void drawImageUnscaled(benchmark::State& state) {
    Texture frame(frameWidth, frameHeight);
    Painter canvas(frame);
    // The source is as large as the frame, so pixels map one to one even though the filter is
    // bilinear.
    Texture image = opaqueImage(frameWidth, frameHeight, FilterMode::Bilinear);
    Color tint(1, 1, 1, state.range(0) ? 0.5f : 1.0f);
    for (auto _ : state) canvas.drawImage(image, fullFrame, fullFrame, tint);
    state.SetItemsProcessed(state.iterations() * frameWidth * frameHeight);
}
BENCHMARK(drawImageUnscaled)->ArgName("translucent")->Arg(0)->Arg(1);

void drawImageRotated(benchmark::State& state) {
    Texture frame(frameWidth, frameHeight);
    Painter canvas(frame);
    Texture image = opaqueImage(512, 512, FilterMode::Bilinear);
    // The pivot (960, 540) is the centre of the frame and also of the destination rectangle: 460 +
    // 500 and 40 + 500.
    Affine2 turn = Affine2::rotation(30, {960, 540});
    for (auto _ : state) canvas.drawImage(image, Rect(0, 0, 512, 512), Rect(460, 40, 1000, 1000), turn);
}
BENCHMARK(drawImageRotated);

void drawLabel(benchmark::State& state) {
    Texture frame(frameWidth, frameHeight);
    Painter canvas(frame);
    // Loaded before the loop, so the figure leaves out reading the font.
    FontPtr font = Font::loadDefault(32);
    for (auto _ : state) canvas.drawText(*font, "FPS: 29.9700012", Rect(0, 0, 100, 100), Color::black());
}
BENCHMARK(drawLabel);

void encodePngFrame(benchmark::State& state) {
    Texture frame = opaqueImage(frameWidth, frameHeight, FilterMode::Point);
    // DoNotOptimize keeps the otherwise unused result from being dropped; freeing it is part of
    // the time.
    for (auto _ : state) benchmark::DoNotOptimize(ImageCodec::encodePng(frame));
}
BENCHMARK(encodePngFrame)->Unit(benchmark::kMillisecond);

void decodePngFrame(benchmark::State& state) {
    // Encoded once, untimed, from the same picture that encodePngFrame uses.
    std::vector<uint8_t> png = ImageCodec::encodePng(opaqueImage(frameWidth, frameHeight, FilterMode::Point));
    for (auto _ : state) benchmark::DoNotOptimize(ImageCodec::decode(png));
}
BENCHMARK(decodePngFrame)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
