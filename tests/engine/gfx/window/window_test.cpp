/*
 * Runs a real SDL window on a private X server and checks what passes between it and the engine.
 * Going in, tests push made-up SDL events, `pumpEvents` hands them to an engine, and `step` makes
 * them that frame's input; pause, quit and size changes are visible after the pump alone. Coming
 * out, a framebuffer is presented and the pixels are read back from the X server. The server is
 * shared by the suite and must be running before a window is built, while each test gets its own
 * window and engine.
 */
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WindowPixels.h"
#include "XvfbServer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/window/SdlWindow.h"

namespace engine::test {
namespace {

// Keeps the calls in order, so a test sees a doubled or missing notification as well as the final
// state.
struct PauseRecorder : Behaviour {
    std::vector<std::string> calls;
    void onApplicationPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
};

// Counts in `update`, so it sees the key as a component does during a frame.
struct TabWatcher : Behaviour {
    int downFrames = 0;
    void update() override { downFrames += engine().input().getKeyDown(KeyCode::Tab) ? 1 : 0; }
};

// A real 320 x 240 window on a private X server, and an engine fed by its events.
class WindowTest : public ::testing::Test {
protected:
    // Runs before the first fixture is constructed. The order matters because the `window` member
    // needs the $DISPLAY that the server sets.
    static void SetUpTestSuite() { server = new XvfbServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    // The pushed events put the window into a known state, focused and not minimised, whatever the
    // server reported while settling. Without them a test could start out paused.
    WindowTest() {
        // Whatever the server says first (mapping, exposure, focus) is not the test's.
        settle();
        push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        push(windowEvent(SDL_WINDOWEVENT_RESTORED));
        window.pumpEvents(engine);
        engine.setPaused(false);
    }

    void settle() {
        // The server's events come with a delay, so several short rounds collect them where a
        // single pump could miss some.
        for (int i = 0; i < 5; ++i) {
            SDL_PumpEvents();
            window.pumpEvents(engine);
            SDL_Delay(2);
        }
    }
    SDL_Event windowEvent(SDL_WindowEventID what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window.windowId();
        e.window.event = static_cast<Uint8>(what);
        return e;
    }
    // SDL copies the event into its queue, so a local one will do. A result of 1 means queued; 0
    // means filtered out and a negative value an error.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Pumping comes first, so that events pushed before the call belong to this frame and not to
    // the next.
    void frame() {
        window.pumpEvents(engine);
        engine.step();
    }

    static XvfbServer* server;
    Engine engine{EngineOptions::manual()};
    window::SdlWindow window{{"window test", 320, 240, true}};
};

XvfbServer* WindowTest::server = nullptr;

// Only `sym` is filled in and the scancode stays 0, so these tests depend on the key's meaning and
// not on its place on the keyboard.
SDL_Event key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// `which` names the mouse. SDL_TOUCH_MOUSEID there marks an event that SDL derived from a finger.
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1, not as pixels.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST_F(WindowTest, TheScreenTakesTheWindowsSize) {
    EXPECT_EQ(engine.screen().width(), 320);
    EXPECT_EQ(engine.screen().height(), 240);
    EXPECT_TRUE(window.windowed());
    EXPECT_FALSE(window.rendererName().empty());
}

TEST_F(WindowTest, EventsBecomeTheNextFramesInput) {
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        std::function<void(const Input&)> check;
    };
    const Case cases[] = {
        {"a key goes down",
         {key(SDL_KEYDOWN, SDLK_BACKQUOTE)},
         [](const Input& i) {
             EXPECT_TRUE(i.getKeyDown(KeyCode::BackQuote) && i.getKey(KeyCode::BackQuote));
         }},
        {"a key goes down and up between frames",
         {key(SDL_KEYDOWN, SDLK_a), key(SDL_KEYUP, SDLK_a)},
         [](const Input& i) {
             // Both edges must survive although the key is already up when the frame starts.
             // Looking only at the final state would lose a quick tap.
             EXPECT_TRUE(i.getKeyDown(KeyCode::A) && i.getKeyUp(KeyCode::A) && !i.getKey(KeyCode::A));
         }},
        {"the keyboard's repeats are no new downs",
         {key(SDL_KEYDOWN, SDLK_LSHIFT, true)},
         [](const Input& i) { EXPECT_FALSE(i.anyKey()); }},
        {"keys the engine does not name are dropped",
         {key(SDL_KEYDOWN, SDLK_CAPSLOCK)},
         [](const Input& i) { EXPECT_FALSE(i.anyKey()); }},
        {"the mouse moves the pointer",
         {mouseMotion(30, 40), mouseMotion(31, 41)},
         [](const Input& i) {
             EXPECT_EQ(i.mousePosition(), (Vec2{31, 41}));
         }},
        {"buttons: left 0, right 1, middle 2, each where it was pressed",
         {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6),
          mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6),
          mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 7, 8)},
         [](const Input& i) {
             EXPECT_TRUE(i.getMouseButtonDown(0) && i.getMouseButtonDown(1) && i.getMouseButtonDown(2));
             // The pointer follows the last press, at (7, 8), though no motion event was sent.
             EXPECT_EQ(i.mousePosition(), (Vec2{7, 8}));
         }},
        {"the mouse SDL makes up from a finger is not a click",
         {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 9, 9, SDL_TOUCH_MOUSEID),
          mouseMotion(9, 9, SDL_TOUCH_MOUSEID)},
         [](const Input& i) {
             EXPECT_FALSE(i.getMouseButton(0));
             // The position stays where a new engine has it, so the motion event was dropped along
             // with the click.
             EXPECT_EQ(i.mousePosition(), (Vec2{0, 0}));
         }},
        {"fingers are touches, in the screen's pixels from the top left",
         {finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 4, 1.0f, 1.0f)},
         [](const Input& i) {
             ASSERT_EQ(i.touchCount(), 2);
             // 0.5 * 320 = 160 and 0.25 * 240 = 60.
             EXPECT_EQ(i.touches()[0].position, (Vec2{160, 60}));
             EXPECT_EQ(i.touches()[0].phase, TouchPhase::Began);
             // SDL's ids 3 and 4 are not passed on: the second finger gets the engine's number 1.
             EXPECT_EQ(i.touches()[1].fingerId, 1);
             EXPECT_EQ(i.touches()[1].position, (Vec2{320, 240}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, so that no key or button stays held from the one before.
        Engine fresh(EngineOptions::manual());
        for (SDL_Event e : c.events) push(e);
        window.pumpEvents(fresh);
        fresh.step();
        c.check(fresh.input());
    }
}

TEST_F(WindowTest, TypedTextAndTheWheelReachTheFrame) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The two bytes after the h are one accented letter in UTF-8, which must arrive unbroken.
    SDL_strlcpy(text.text.text, "h\xC3\xA9", sizeof text.text.text);
    push(text);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // The whole-number `y` stays 0, so the expected -2 can only come from `preciseY`.
    wheel.wheel.preciseY = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    push(wheel);
    frame();
    EXPECT_EQ(engine.input().inputString(), "h\xC3\xA9");
    EXPECT_EQ(engine.input().mouseScrollDelta(), (Vec2{0, -2})) << "a flipped wheel is turned back";
}

TEST_F(WindowTest, AKeyPressedInTheWindowIsDownForOneFrame) {
    auto* watcher = GameObject::create("w")->addComponent<TabWatcher>();
    frame();
    push(key(SDL_KEYDOWN, SDLK_TAB));
    // The first frame sees the key go down; in the other two it is merely held, as no release was
    // pushed. A press left in place after its frame would count 3.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(watcher->downFrames, 1);
    EXPECT_TRUE(engine.input().getKey(KeyCode::Tab));
}

TEST_F(WindowTest, FocusAndMinimisingPauseAndResume) {
    struct Step {
        SDL_WindowEventID event;
        bool paused;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> calls;
    };
    // Losing focus and being minimised are separate reasons to pause, and either is enough. In the
    // third case the restored window is still unfocused, so it stays paused until focus returns,
    // and the recorder hears one pause and one resume for four events.
    const Case cases[] = {
        {"focus lost, then regained",
         {{SDL_WINDOWEVENT_FOCUS_LOST, true}, {SDL_WINDOWEVENT_FOCUS_GAINED, false}},
         {"pause", "resume"}},
        {"minimised, then restored",
         {{SDL_WINDOWEVENT_MINIMIZED, true}, {SDL_WINDOWEVENT_RESTORED, false}},
         {"pause", "resume"}},
        {"minimised and unfocused: only both back resume",
         {{SDL_WINDOWEVENT_FOCUS_LOST, true},
          {SDL_WINDOWEVENT_MINIMIZED, true},
          {SDL_WINDOWEVENT_RESTORED, true},
          {SDL_WINDOWEVENT_FOCUS_GAINED, false}},
         {"pause", "resume"}},
        {"repeated focus losses pause once",
         {{SDL_WINDOWEVENT_FOCUS_LOST, true},
          {SDL_WINDOWEVENT_FOCUS_LOST, true},
          {SDL_WINDOWEVENT_MAXIMIZED, true}},
         {"pause"}},
        {"other window events change nothing",
         {{SDL_WINDOWEVENT_MOVED, false}, {SDL_WINDOWEVENT_EXPOSED, false}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine fresh(EngineOptions::manual());
        // `create` takes no engine, yet the recorder has to belong to `fresh` to hear its pauses,
        // so it is made after that engine.
        auto* recorder = GameObject::create("r")->addComponent<PauseRecorder>();
        for (const Step& s : c.steps) {
            push(windowEvent(s.event));
            window.pumpEvents(fresh);
            EXPECT_EQ(fresh.application().isPaused(), s.paused);
        }
        // No frame is stepped in this test, so the callbacks have to run within `pumpEvents`.
        EXPECT_EQ(recorder->calls, c.calls);
        // Back to a focused window for the next case.
        push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        push(windowEvent(SDL_WINDOWEVENT_RESTORED));
        window.pumpEvents(fresh);
    }
}

TEST_F(WindowTest, LosingTheFocusCancelsTheFingersOnTheScreen) {
    push(finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f));
    frame();
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    frame();
    // The cancelled touch stays listed for this frame, so that game code can see it end. The check
    // is fatal because the next line reads element 0.
    ASSERT_EQ(engine.input().touchCount(), 1);
    EXPECT_EQ(engine.input().touches()[0].phase, TouchPhase::Canceled);
}

TEST_F(WindowTest, TheCloseButtonAndTheSystemsQuitStopTheEngine) {
    // `SDL_Event{SDL_QUIT}` sets the union's first member, `type`, which is all a quit event needs
    // here.
    for (SDL_Event e : {windowEvent(SDL_WINDOWEVENT_CLOSE), SDL_Event{SDL_QUIT}}) {
        Engine fresh(EngineOptions::manual());
        push(e);
        window.pumpEvents(fresh);
        EXPECT_TRUE(fresh.application().quitRequested()) << e.type;
        EXPECT_EQ(fresh.run(5), 0) << "the loop stops before another frame";
    }
}

TEST_F(WindowTest, TheScreenFollowsAResizedWindow) {
    SDL_SetWindowSize(window.handle(), 400, 300);
    // The server resizes the window in its own time. The wait ends as soon as the new width
    // reaches the engine, or after 200 rounds of 5 ms, about a second.
    for (int i = 0; i < 200 && engine.screen().width() != 400; ++i) {
        SDL_Delay(5);
        window.pumpEvents(engine);
    }
    EXPECT_EQ(engine.screen().width(), 400);
    EXPECT_EQ(engine.screen().height(), 300);
    EXPECT_EQ(window.pixelWidth(), 400);
}

// A frame in four colours: red top left, green top right, blue bottom left, white bottom right.
struct QuadrantFrame {
    GLuint fbo = 0, colour = 0;
    // Needs a current GL context. It returns with its framebuffer bound and a tiny scissor box
    // set, the state that the presenting test later expects to find unchanged.
    QuadrantFrame(int w, int h) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glEnable(GL_SCISSOR_TEST);
        // GL's rows go bottom up: the top half is y >= h / 2.
        const struct {
            int x, y;
            float r, g, b;
        } quadrants[] = {{0, h / 2, 1, 0, 0}, {w / 2, h / 2, 0, 1, 0}, {0, 0, 0, 0, 1}, {w / 2, 0, 1, 1, 1}};
        for (const auto& q : quadrants) {
            // glClear keeps to the scissor box, so each clear paints one quadrant. At 320 x 240
            // the red one starts at (0, 120) and measures 160 x 120.
            glScissor(q.x, q.y, w / 2, h / 2);
            glClearColor(q.r, q.g, q.b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glScissor(1, 1, 2, 2);  // left on: present() must not be clipped by it
    }
    // Resets the scissor test and the binding before the next size builds its own frame in the
    // same context.
    ~QuadrantFrame() {
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &colour);
    }
};

TEST_F(WindowTest, APresentedFrameShowsInTheWindowUprightAndScaled) {
    // The window's own size, half of it, double, and one of another shape, which must be stretched
    // to fill the window rather than fitted with borders. All sides are even, so the four halved
    // quadrants leave no gap.
    const std::pair<int, int> sizes[] = {{320, 240}, {160, 120}, {640, 480}, {64, 200}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        QuadrantFrame frame(w, h);
        // Shows that the setup raised no GL error, so that one found at the end of the round comes
        // from what followed.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // The server shows a swap a moment after it: look until it is there.
        WindowPixels shown;
        for (int i = 0; i < 100; ++i) {
            window.present(frame.fbo, w, h);
            shown = readWindowPixels(window.handle());
            // The points are the middles of two opposite quadrants of the 320 x 240 window. The
            // empty check must come first, since `at` does not check its index.
            if (!shown.rgb.empty() && shown.at(80, 60) == 0xFF0000 && shown.at(240, 180) == 0xFFFFFF) break;
            SDL_Delay(10);
        }
        // Fatal, because the coordinates below are valid only for an image of this size.
        ASSERT_EQ(shown.width, 320);
        ASSERT_EQ(shown.height, 240);
        EXPECT_EQ(shown.at(80, 60), 0xFF0000u) << "top left";
        EXPECT_EQ(shown.at(240, 60), 0x00FF00u) << "top right";
        EXPECT_EQ(shown.at(80, 180), 0x0000FFu) << "bottom left";
        EXPECT_EQ(shown.at(240, 180), 0xFFFFFFu) << "bottom right";
        EXPECT_EQ(shown.at(0, 0), 0xFF0000u) << "the frame fills the window to its corners";
        EXPECT_EQ(shown.at(319, 239), 0xFFFFFFu);

        GLint read = 0, draw = 0;
        // Reading and drawing have separate bindings, and GL_FRAMEBUFFER set both to the frame's,
        // so each is checked on its own.
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        EXPECT_EQ(read, static_cast<GLint>(frame.fbo)) << "present leaves the bindings as it found them";
        EXPECT_EQ(draw, static_cast<GLint>(frame.fbo));
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

}  // namespace
}  // namespace engine::test
