/*
 * Lays out and draws immediate-mode text and buttons during a pass, and works out from the mouse
 * state whether a button was clicked. begin() opens the pass with a painter and the input, label()
 * and button() draw through that painter, and end() flushes it. Buttons have no objects of their
 * own: each is known by its place in the call order, and the press it holds outlives the pass in
 * pressedControl_. Label and button calls outside begin() and end() do nothing.
 */
#include "engine/ui/GuiContext.h"

#include <algorithm>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/gfx/Texture.h"

namespace engine::ui {

namespace {

constexpr int primaryButton = 0;
constexpr Color buttonNormal{0.24f, 0.24f, 0.24f, 0.9f};
constexpr Color buttonHover{0.32f, 0.32f, 0.32f, 0.9f};
constexpr Color buttonPressed{0.14f, 0.14f, 0.14f, 0.9f};

// Keeps empty lines: "a\n\nb" gives "a", "" and "b", and empty text gives one empty line. The
// pieces are views into the text, so they must not be used after it is gone.
void splitLines(std::string_view text, std::vector<std::string_view>& lines) {
    lines.clear();
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
        lines.push_back(text.substr(start, nl - start));
    }
    lines.push_back(text.substr(start));
}

// Breaks each line between words where it is wider than `width`; a word wider than
// that keeps a line of its own.
void wrapLines(const Font& font, const std::vector<std::string_view>& lines, float width,
               std::vector<std::string_view>& out) {
    out.clear();
    for (std::string_view line : lines) {
        // Takes the longest run of whole words that fits. With characters 10 wide and a width of
        // 50, "aa bb cc" measures 80; "aa bb" measures exactly 50 and still fits, so it is put out
        // and "cc" remains. The space at the cut is dropped.
        while (static_cast<float>(font.measure(line).width) > width) {
            size_t cut = std::string_view::npos;
            for (size_t space = line.find(' '); space != std::string_view::npos;
                 space = line.find(' ', space + 1)) {
                if (static_cast<float>(font.measure(line.substr(0, space)).width) > width) break;
                cut = space;
            }
            // Not even the first word fits, so it is cut off alone; with no space left, the rest
            // stays one overlong line.
            if (cut == std::string_view::npos) cut = line.find(' ');
            if (cut == std::string_view::npos) break;
            out.push_back(line.substr(0, cut));
            line = line.substr(cut + 1);
        }
        out.push_back(line);
    }
}

}  // namespace

void GuiContext::begin(GraphicsDevice& device, int width, int height, const Input& input) {
    if (painter_ && painterDevice_ == &device) {
        painter_->setTargetSize(width, height);
    } else {
        painter_.emplace(device, width, height);
        painterDevice_ = &device;
    }
    inPass_ = true;
    input_ = &input;
    nextControl_ = 0;
    // A new press starts afresh, even if the release of the last one was never seen.
    if (input.getMouseButtonDown(primaryButton)) pressedControl_ = -1;
}

void GuiContext::end() {
    // Cleared here and not in begin(), because the buttons of this pass must still see who held
    // the press to report the click.
    if (input_ && input_->getMouseButtonUp(primaryButton)) pressedControl_ = -1;
    if (painter_) painter_->flush();
    inPass_ = false;
    input_ = nullptr;
}

const Font* GuiContext::font(int pixelSize) {
    pixelSize = std::clamp(pixelSize > 0 ? pixelSize : Gui::defaultFontSize, 1, 1024);
    if (auto found = fonts_.find(pixelSize); found != fonts_.end()) return found->second.get();
    // After one failure no further load is tried, which also keeps the error from being logged
    // every frame. Sizes already loaded are still served above.
    if (fontFailed_) return nullptr;
    try {
        FontPtr font =
            fonts_.empty() ? Font::loadDefault(pixelSize) : fonts_.begin()->second->withSize(pixelSize);
        return fonts_.emplace(pixelSize, std::move(font)).first->second.get();
    } catch (const FontError& e) {
        fontFailed_ = true;
        log_.error(std::string("GUI text cannot be drawn: ") + e.what());
        return nullptr;
    }
}

void GuiContext::drawText(const Rect& rect, std::string_view text, const GuiStyle& style) {
    const Font* f = font(style.fontSize);
    if (!f || text.empty()) return;
    Rect clip = rect.intersection(painter_->clip());
    if (clip.width <= 0 || clip.height <= 0) return;
    // The line lists keep their storage from one label to the next.
    splitLines(text, split_);
    if (style.wordWrap) wrapLines(*f, split_, rect.width, wrapped_);
    const std::vector<std::string_view>& lines = style.wordWrap ? wrapped_ : split_;
    Vec2 align = anchorFractions(style.alignment);
    float blockHeight = static_cast<float>(f->lineHeight() * static_cast<int>(lines.size()));
    // The alignment fraction shares out the spare height: two lines of 20 in a height of 100 leave
    // 60, so a fraction of 0.5 starts the text 30 down.
    float top = rect.y + (rect.height - blockHeight) * align.y;
    Rect previousClip = painter_->clip();
    painter_->setClip(clip);
    for (size_t i = 0; i < lines.size(); ++i) {
        float width = static_cast<float>(f->measure(lines[i]).width);
        Vec2 topLeft{rect.x + (rect.width - width) * align.x,
                     top + static_cast<float>(f->lineHeight()) * static_cast<float>(i)};
        painter_->drawText(*f, lines[i], topLeft, style.textColor);
    }
    painter_->setClip(previousClip);
}

void GuiContext::label(const Rect& rect, std::string_view text, const GuiStyle& style) {
    if (!inPass()) return;
    drawText(rect, text, style);
}

bool GuiContext::button(const Rect& rect, std::string_view text, const GuiStyle& style) {
    if (!inPass()) return false;
    // Counted even when the mouse is elsewhere, so ids match from pass to pass. A press is
    // followed correctly only while the same buttons come before this one.
    int id = nextControl_++;
    bool over = rect.contains(input_->mousePosition());
    if (over && pressedControl_ < 0 && input_->getMouseButtonDown(primaryButton)) pressedControl_ = id;
    bool held = pressedControl_ == id;
    bool clicked = held && over && input_->getMouseButtonUp(primaryButton);

    Color background = held && over ? buttonPressed : over ? buttonHover : buttonNormal;
    painter_->fillRect(rect, background);
    drawText(rect, text, style);
    return clicked;
}

}  // namespace engine::ui
