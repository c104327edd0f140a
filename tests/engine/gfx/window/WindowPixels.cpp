// Apart from the tests: X11's headers define names (None, Status...) that clash with ours.
#include "WindowPixels.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace engine::test {

namespace {
// Counts the zero bits below a channel's mask, so that 0xFF0000 gives 16. A zero mask gives 0;
// without the test for it the loop would never end.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Xlib's default handler ends the process on a protocol error. This one lets the caller carry on
// and judge by the result.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// Searches depth first, each window before its children, for an exact title, and returns 0 when
// nothing matches.
Window findWindow(Display* display, Window under, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, under, &name) && name) {
        bool match = title == name;
        XFree(name);
        if (match) return under;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // A window whose children cannot be listed counts as having no match, so the search goes on
    // with its siblings.
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = findWindow(display, children[i], title);
    // Xlib allocates the list and the caller frees it, whether or not a match was found.
    if (children) XFree(children);
    return found;
}

WindowPixels readPixels(Display* display, Window window) {
    XWindowAttributes attributes;
    // Reading an unmapped window would be an error, so it gives an empty result.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return {};
    // An image of a window not fully on screen is a protocol error, not a crash.
    auto previous = XSetErrorHandler(ignoreErrors);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // Errors arrive asynchronously; waiting here makes them reach `ignoreErrors` before the
    // previous handler is put back.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!image) return {};
    WindowPixels out;
    out.width = attributes.width;
    out.height = attributes.height;
    out.rgb.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    const int rs = shiftOf(image->red_mask), gs = shiftOf(image->green_mask), bs = shiftOf(image->blue_mask);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            uint32_t r = static_cast<uint32_t>((p & image->red_mask) >> rs);
            uint32_t g = static_cast<uint32_t>((p & image->green_mask) >> gs);
            uint32_t b = static_cast<uint32_t>((p & image->blue_mask) >> bs);
            // Packing relies on channels of eight bits: 0x12, 0x34 and 0x56 become 0x123456.
            out.rgb.push_back(r << 16 | g << 8 | b);
        }
    }
    XDestroyImage(image);
    return out;
}

}  // namespace

WindowPixels readWindowPixels(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to know its layout, so it must be filled in before the
    // call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    // This connection belongs to SDL and stays open, unlike the ones the functions below open and
    // close themselves.
    return readPixels(info.info.x11.display, info.info.x11.window);
}

WindowPixels readNamedWindowPixels(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    WindowPixels out;
    if (Window w = findWindow(display, DefaultRootWindow(display), title)) out = readPixels(display, w);
    XCloseDisplay(display);
    return out;
}

bool closeNamedWindow(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window w = findWindow(display, DefaultRootWindow(display), title);
    if (w) {
        // The message by which a window manager asks a client to close. The client decides what to
        // do with it, so true means the window was found, not that it has closed.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, w, False, NoEventMask, &e);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return w != 0;
}

bool focusNamedWindow(const std::string& title, bool focused) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window w = findWindow(display, DefaultRootWindow(display), title);
    if (w) {
        // The server refuses focus for a window that is not viewable. That error is ignored, and
        // the result still tells only whether the title was found.
        auto previous = XSetErrorHandler(ignoreErrors);
        XSetInputFocus(display, focused ? w : DefaultRootWindow(display), RevertToNone, CurrentTime);
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    XCloseDisplay(display);
    return w != 0;
}

}  // namespace engine::test
