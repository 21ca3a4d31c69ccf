// The event dispatch: hand-built batches of SDL events reach a recording runtime object in
// order and with the right arguments, positions become canvas coordinates through the
// letterbox and the scale, touches drive the mouse with their first finger, and a batch is
// never read past its length.
#include "unit/input_fixture.h"

#include <SDL.h>

class EventsTest : public InputTest
{
};

TEST_F(EventsTest, DeliversEveryBatchInOrderAndSkipsWhatItDoesNotHandle)
{
    SDL_Event key = event(SDL_KEYDOWN);
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.mod = KMOD_LSHIFT;
    SDL_Event repeat = key;
    repeat.key.repeat = 1;
    SDL_Event key_up = key;
    key_up.type = SDL_KEYUP;
    SDL_Event text = event(SDL_TEXTINPUT);
    SDL_strlcpy(text.text.text, "h\xC3\xA9", sizeof text.text.text);
    SDL_Event wheel = event(SDL_MOUSEWHEEL);
    wheel.wheel.x = -1;
    wheel.wheel.y = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_Event press = event(SDL_MOUSEBUTTONDOWN);
    press.button.button = SDL_BUTTON_RIGHT;
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    SDL_Event emulated = event(SDL_MOUSEMOTION);
    emulated.motion.which = SDL_TOUCH_MOUSEID;
    SDL_Event axis = event(SDL_JOYAXISMOTION);
    axis.jaxis.which = 3;
    axis.jaxis.axis = 1;
    axis.jaxis.value = -32768;
    SDL_Event hat = event(SDL_JOYHATMOTION);
    hat.jhat.which = 3;
    hat.jhat.value = SDL_HAT_LEFTUP;
    SDL_Event button = event(SDL_JOYBUTTONDOWN);
    button.jbutton.which = 3;
    button.jbutton.button = 5;
    button.jbutton.state = SDL_PRESSED;
    SDL_Event button_up = button;
    button_up.type = SDL_JOYBUTTONUP;
    button_up.jbutton.state = SDL_RELEASED;
    events_init();
    EXPECT_EQ(SDL_EventState(SDL_DROPFILE, SDL_QUERY), SDL_DISABLE) << "SDL allocates no drop texts at all";
    EXPECT_EQ(SDL_EventState(SDL_DROPTEXT, SDL_QUERY), SDL_DISABLE);
    SDL_Event drop = event(SDL_DROPFILE);
    drop.drop.file = SDL_strdup("/tmp/dropped.png"); // should one come, the dispatch frees it (ASan checks)
    SDL_Event other_window = event(SDL_WINDOWEVENT);
    other_window.window.windowID = GAME_WINDOW + 1;
    other_window.window.event = SDL_WINDOWEVENT_FOCUS_LOST;

    queue_batch({ key, repeat, event(SDL_USEREVENT), text, event(SDL_QUIT), wheel, press, release, emulated, axis,
                  hat, drop, other_window, button, button_up, key_up });
    queue_batch({ event(SDL_KEYMAPCHANGED), repeat });
    EXPECT_FALSE(events_quit_seen(&ctx));
    dispatch();

    EXPECT_EQ(calls(), "[[:key_down_raw, 97, 1], [:key_down_raw, 97, 1], [:textinput, \"h\xC3\xA9\"], "
                       "[:mouse_wheel, -1, 2, true], [:mouse_button_pressed, 3], [:mouse_button_up, 3], "
                       "[:rawjoystick_axis, 3, 1, -32768], [:rawjoystick_hat, 3, 0, 9], "
                       "[:rawjoystick_button, 3, 5, true], [:rawjoystick_button, 3, 5, false], "
                       "[:key_up_raw, 97, 1], [:key_down_raw, 97, 1]]")
        << "a quit event lets the rest of the batch through";
    EXPECT_TRUE(events_quit_seen(&ctx));
    EXPECT_EQ(SDL_AtomicGet(&render->focused), 1) << "another window's focus is not the game's";
    EXPECT_EQ(cmdqueue_count(render->events), 0);
}

TEST_F(EventsTest, WindowEventsOfTheGameWindowReportFocus)
{
    SDL_Event e = event(SDL_WINDOWEVENT);
    e.window.windowID = GAME_WINDOW;
    SDL_Event enter = e, leave = e, lost = e, gained = e;
    enter.window.event = SDL_WINDOWEVENT_ENTER;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;

    queue_batch({ enter, lost });
    dispatch();
    EXPECT_EQ(calls(), "[[:window_mouse_focus_changed, true], [:window_keyboard_focus_changed, false]]");
    EXPECT_EQ(SDL_AtomicGet(&render->focused), 0) << "the render loop may sleep now";

    queue_batch({ gained, leave });
    dispatch();
    EXPECT_EQ(calls(), "[[:window_keyboard_focus_changed, true], [:window_mouse_focus_changed, false]]");
    EXPECT_EQ(SDL_AtomicGet(&render->focused), 1);
}

TEST_F(EventsTest, CanvasCoordinatesRemoveTheLetterboxAndTheScale)
{
    struct Case
    {
        float window;
        int32_t letterbox;
        float scale;
        int32_t canvas;
    } cases[] = {
        { 100.0f, 0, 1.0f, 100 },    // plain
        { 100.0f, 160, 2.0f, -30 },  // over the left bar: negative
        { 481.0f, 160, 2.0f, 160 },  // 240.5 - 80, truncated
        { 301.0f, 30, 1.5f, 180 },   // 200.67 - 20
        { 10.0f, 30, 1.5f, -13 },    // -13.33 truncates toward zero, not down
        { 50.0f, 0, 0.0f, 50 },      // a scale that isn't positive counts as 1
    };
    for (const Case &c : cases) {
        EXPECT_EQ(events_canvas_coordinate(c.window, c.letterbox, c.scale), c.canvas)
            << c.window << " with letterbox " << c.letterbox << " at scale " << c.scale;
    }

    set_sizes(2.0f, 160, 40, 2880, 1520);
    SDL_Event motion = event(SDL_MOUSEMOTION);
    motion.motion.x = 100;
    motion.motion.y = 1000;
    motion.motion.xrel = -3;
    motion.motion.yrel = 4;
    SDL_Event touch = event(SDL_FINGERDOWN);
    touch.tfinger.touchId = 1;
    touch.tfinger.fingerId = 1;
    touch.tfinger.x = 0.5f; // 1440 output pixels
    touch.tfinger.y = 0.25f; // 380
    queue_batch({ motion, touch });
    dispatch();
    EXPECT_EQ(calls(), "[[:mouse_move_relative, -30, 480, -3, 4], [:finger_down, 1, 640, 170], "
                       "[:mouse_move, 640, 170], [:mouse_button_pressed, 1]]");
}

TEST_F(EventsTest, TheFirstFingerDrivesTheMouseUntilItLifts)
{
    set_sizes(1.0f, 0, 0);
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e = event(type);
        e.tfinger.touchId = 9;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    SDL_Event from_mouse = finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f);
    from_mouse.tfinger.touchId = SDL_MOUSE_TOUCHID;

    queue_batch({ from_mouse, finger(SDL_FINGERDOWN, 100, 0.25f, 0.5f), finger(SDL_FINGERDOWN, 200, 0.75f, 0.5f),
                  finger(SDL_FINGERMOTION, 100, 0.5f, 0.5f), finger(SDL_FINGERUP, 100, 0.5f, 0.5f),
                  finger(SDL_FINGERMOTION, 200, 0.5f, 0.0f), finger(SDL_FINGERMOTION, 300, 0.1f, 0.1f),
                  finger(SDL_FINGERUP, 300, 0.1f, 0.1f) });
    dispatch();
    EXPECT_EQ(calls(), "[[:finger_down, 1, 320, 360], [:mouse_move, 320, 360], [:mouse_button_pressed, 1], "
                       "[:finger_down, 2, 960, 360], "
                       "[:mouse_move, 640, 360], [:finger_move, 1, 640, 360], "
                       "[:mouse_button_up, 1], [:finger_up, 1], "
                       "[:finger_move, 2, 640, 0]]")
        << "emulated touches and unknown fingers are ignored; the second finger never takes the mouse";

    queue_batch({ finger(SDL_FINGERDOWN, 300, 0.0f, 1.0f) });
    dispatch();
    EXPECT_EQ(calls(), "[[:finger_down, 3, 0, 720], [:mouse_move, 0, 720], [:mouse_button_pressed, 1]]")
        << "with the first finger gone the next one down drives the mouse";
    // Fingers 2 and 3 are still down: the fixture's events_forget frees them (ASan checks).
}

// Fingers and the quit are the context's: the same finger down for two contexts is number 1
// and drives the mouse in each, lifting it in one leaves it down in the other, and a quit one
// context was handed is not the other's.
TEST_F(EventsTest, EachContextKeepsItsOwnFingersAndQuit)
{
    EngineContext other = {};
    open_recorder(&other);
    ASSERT_FALSE(HasFatalFailure());
    set_sizes(1.0f, 0, 0);
    SDL_Event down = event(SDL_FINGERDOWN);
    down.tfinger.touchId = 9;
    down.tfinger.fingerId = 100;
    SDL_Event up = down, motion = down;
    up.type = SDL_FINGERUP;
    motion.type = SDL_FINGERMOTION;

    queue_batch({ down, event(SDL_QUIT) });
    dispatch();
    queue_batch({ down, up });
    events_dispatch_queued(&other, render);
    queue_batch({ motion });
    dispatch();
    EXPECT_EQ(calls(), "[[:finger_down, 1, 0, 0], [:mouse_move, 0, 0], [:mouse_button_pressed, 1], "
                       "[:mouse_move, 0, 0], [:finger_move, 1, 0, 0]]");
    mrb_value other_calls = mrb_load_string(other.mrb, "$rec.calls.inspect");
    EXPECT_EQ(std::string(RSTRING_PTR(other_calls), (size_t)RSTRING_LEN(other_calls)),
              "[[:finger_down, 1, 0, 0], [:mouse_move, 0, 0], [:mouse_button_pressed, 1], "
              "[:mouse_button_up, 1], [:finger_up, 1]]");
    EXPECT_TRUE(events_quit_seen(&ctx));
    EXPECT_FALSE(events_quit_seen(&other));
    events_forget(&other);
    mrb_close(other.mrb);
}

TEST_F(EventsTest, ABatchIsNeverReadPastItsLength)
{
    SDL_Event key = event(SDL_KEYDOWN);
    key.key.keysym.sym = SDLK_b;
    queue_batch({ key, key, key });
    dispatch();
    calls();

    // The pool hands the same block back with the three records still in it; this batch
    // claims three but holds one.
    CommandBuffer *batch = cmdbuf_acquire();
    ASSERT_NE(batch, nullptr);
    cmdbuf_write_pointer(batch, 3);
    SDL_Event up = event(SDL_KEYUP);
    up.key.keysym.sym = SDLK_c;
    ASSERT_TRUE(cmdbuf_reserve(batch, sizeof up));
    SDL_memcpy(batch->data + batch->len, &up, sizeof up);
    batch->len += sizeof up;
    cmdqueue_push(render->events, batch);

    CommandBuffer *short_batch = cmdbuf_acquire(); // shorter than its count
    ASSERT_NE(short_batch, nullptr);
    cmdbuf_write_int(short_batch, 1);
    cmdqueue_push(render->events, short_batch);

    dispatch();
    EXPECT_EQ(calls(), "[[:key_up_raw, 99, 0]]");
    EXPECT_EQ(cmdqueue_count(render->events), 0);
}

TEST_F(EventsTest, AFailingEventMethodIsLoggedAndTheRestStillArrives)
{
    ruby("class Recorder; def key_down_raw(*a); @calls << :raised; raise 'broken handler'; end; end");
    SDL_Event key = event(SDL_KEYDOWN);
    SDL_Event text = event(SDL_TEXTINPUT);
    SDL_strlcpy(text.text.text, "x", sizeof text.text.text);
    queue_batch({ key, text });
    dispatch();
    EXPECT_EQ(calls(), "[:raised, [:textinput, \"x\"]]");
    EXPECT_EQ(ctx.mrb->exc, nullptr);
}
