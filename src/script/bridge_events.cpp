// bridge_events.cpp - event batches from the render thread turned into calls of the runtime
// object's event methods. Each record is an SDL_Event exactly as SDL_PollEvent filled it, read
// through SDL's own headers. Mouse and touch positions become canvas coordinates (y down);
// the first finger down also drives the mouse. The fingers and the quit event seen are the
// context's (EventState). Simulation thread only, except events_init, events_forget and
// events_shutdown.
#include "script/bridge_events.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/string.h>

#include "base/convert.h"
#include "base/cvar.h"
#include "base/event_batch.h"
#include "base/log.h"
#include "input/controller.h"
#include "render/render_context.h"
#include "script/bridge.h"
#include "script/bridge_controller.h"
#include "script/bridge_methods.h"
#include "script/engine_context.h"

// The one device that presents itself as a joystick but is a known non-controller.
constexpr unsigned IGNORED_VENDOR = 0x046D, IGNORED_PRODUCT = 0xC626;

// A finger that is down; EventState's list is newest first.
struct TouchFinger
{
    // A finger is known by this pair of ids together, as finger_find matches both; the same finger
    // id under another touch device is a different finger.
    SDL_TouchID touch_id;
    SDL_FingerID finger_id;
    // Given by finger_down from EventState's finger_counter, and passed as the first argument of
    // every finger call for this finger.
    int32_t number;        // what the script side calls the finger
    // Null only for the head of EventState's list, which is how finger_unlink knows to move the
    // head.
    TouchFinger *previous; // newer
    TouchFinger *next;     // older
};

// What one pass over the queue works with.
struct Dispatch
{
    // Built once per events_dispatch_queued call, so every event in that pass converts positions
    // with the same sizes, read before the first batch.
    EngineContext *ctx;
    EventState *state; // ctx's
    RenderContext *render;
    RenderSizes sizes;
};

// Every script call of this file goes through here, with the runtime method and its arguments as
// given.
static void call(Dispatch *d, RuntimeMethod method, mrb_int argc, const mrb_value *argv)
{
    runtime_call(d->ctx, method, argc, argv);
}

static mrb_value int_value(Dispatch *d, int64_t v)
{
    return mrb_int_value(d->ctx->mrb, (mrb_int)v);
}

// Always makes four Integers but passes only the first argc of them: call_ints(d,
// RUNTIME_FINGER_UP, 1, n) passes n alone. The unused ones go when the caller restores the GC
// arena after the event.
static void call_ints(Dispatch *d, RuntimeMethod method, int argc, int64_t a = 0, int64_t b = 0, int64_t c = 0,
                      int64_t e = 0)
{
    mrb_value argv[4] = { int_value(d, a), int_value(d, b), int_value(d, c), int_value(d, e) };
    call(d, method, argc, argv);
}

static void call_bool(Dispatch *d, RuntimeMethod method, bool value)
{
    mrb_value v = mrb_bool_value(value);
    call(d, method, 1, &v);
}

// Maps a window position to the canvas: (window_units - letterbox_px) / scale, e.g. 300 units with
// a 60-pixel letterbox at scale 2 give 150 - 30 = 120. A scale of 0, below 0 or NaN fails the test
// and counts as 1; the float result is narrowed with the checked conversion.
int32_t events_canvas_coordinate(float window_units, int32_t letterbox_px, float scale)
{
    if (!(scale > 0.0f)) {
        scale = 1.0f;
    }
    float v = window_units / scale - (float)letterbox_px / scale;
    return convert_double_to_int32((double)v);
}

// --- window, keyboard, mouse ---------------------------------------------------------------

static void handle_window(Dispatch *d, const SDL_WindowEvent *w)
{
    // Events of any other window are dropped here, before any script call.
    if (w->windowID != d->render->window_id) {
        return;
    }
    switch (w->event) {
    case SDL_WINDOWEVENT_ENTER:
        call_bool(d, RUNTIME_WINDOW_MOUSE_FOCUS_CHANGED, true);
        break;
    case SDL_WINDOWEVENT_LEAVE:
        call_bool(d, RUNTIME_WINDOW_MOUSE_FOCUS_CHANGED, false);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Stored with an atomic set before the script hears of the change, so the flag is up to
        // date by the time the focus method runs.
        SDL_AtomicSet(&d->render->focused, 1);
        call_bool(d, RUNTIME_WINDOW_KEYBOARD_FOCUS_CHANGED, true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        SDL_AtomicSet(&d->render->focused, 0);
        call_bool(d, RUNTIME_WINDOW_KEYBOARD_FOCUS_CHANGED, false);
        break;
    default:
        break;
    }
}

static void handle_text(Dispatch *d, const SDL_TextInputEvent *t)
{
    // The text is NUL-terminated by SDL; never read beyond the field all the same.
    size_t len = 0;
    // The length is counted by hand so that it never exceeds the field, even without a NUL.
    while (len < sizeof t->text && t->text[len]) {
        len++;
    }
    mrb_value s = mrb_str_new(d->ctx->mrb, t->text, (mrb_int)len);
    call(d, RUNTIME_TEXTINPUT, 1, &s);
}

static void handle_mouse_motion(Dispatch *d, const SDL_MouseMotionEvent *m)
{
    const RenderSizes &s = d->sizes;
    // The absolute position is converted to canvas coordinates; the relative motion xrel and yrel
    // goes on in window units, unscaled.
    int32_t cx = events_canvas_coordinate((float)m->x, s.letterbox_x, s.render_scale);
    int32_t cy = events_canvas_coordinate((float)m->y, s.letterbox_y, s.render_scale);
    call_ints(d, RUNTIME_MOUSE_MOVE_RELATIVE, 4, cx, cy, m->xrel, m->yrel);
}

static void handle_wheel(Dispatch *d, const SDL_MouseWheelEvent *w)
{
    // The third argument is true only when SDL reports the wheel direction as flipped.
    mrb_value argv[3] = { int_value(d, w->x), int_value(d, w->y),
                          mrb_bool_value(w->direction == SDL_MOUSEWHEEL_FLIPPED) };
    call(d, RUNTIME_MOUSE_WHEEL, 3, argv);
}

// --- touch -----------------------------------------------------------------------------------

static TouchFinger *finger_find(EventState *state, SDL_TouchID touch_id, SDL_FingerID finger_id)
{
    // A linear walk from the newest finger; the list holds only fingers currently down.
    for (TouchFinger *f = state->fingers; f; f = f->next) {
        if (f->touch_id == touch_id && f->finger_id == finger_id) {
            return f;
        }
    }
    return nullptr;
}

static void finger_unlink(EventState *state, TouchFinger *f)
{
    // Only the neighbours and the head are updated; f's own links stay as they were, and the
    // caller frees it.
    if (f->previous) {
        f->previous->next = f->next;
    } else {
        state->fingers = f->next;
    }
    if (f->next) {
        f->next->previous = f->previous;
    }
}

// The normalised touch point in output pixels, then in canvas coordinates.
static void touch_canvas(Dispatch *d, const SDL_TouchFingerEvent *t, int32_t *cx, int32_t *cy)
{
    const RenderSizes &s = d->sizes;
    // SDL gives the finger position normalised to 0..1; scaling by the output size first gives
    // pixels, e.g. x 0.5 on a 1280-pixel output is 640, which then goes through the same canvas
    // mapping as the mouse.
    int32_t px = convert_double_to_int32((double)((float)s.output_width * t->x));
    int32_t py = convert_double_to_int32((double)((float)s.output_height * t->y));
    *cx = events_canvas_coordinate((float)px, s.letterbox_x, s.render_scale);
    *cy = events_canvas_coordinate((float)py, s.letterbox_y, s.render_scale);
}

static void finger_down(Dispatch *d, const SDL_TouchFingerEvent *t)
{
    // On allocation failure the down event is dropped; its later motion and up events then find no
    // finger and return without a call.
    TouchFinger *f = (TouchFinger *)SDL_calloc(1, sizeof(TouchFinger));
    if (!f) {
        return;
    }
    EventState *state = d->state;
    // Numbers only grow; once they have wrapped past the largest they start again at 1.
    int32_t number = state->finger_counter < 0 ? 1 : (int32_t)((uint32_t)state->finger_counter + 1u);
    state->finger_counter = number;
    f->number = number;
    f->touch_id = t->touchId;
    f->finger_id = t->fingerId;
    f->next = state->fingers;
    if (state->fingers) {
        state->fingers->previous = f;
    }
    state->fingers = f;
    int32_t cx, cy;
    touch_canvas(d, t, &cx, &cy);
    call_ints(d, RUNTIME_FINGER_DOWN, 3, number, cx, cy);
    // Only when no finger is primary does the new one drive the mouse: the move is sent before the
    // press of button 1 so the press lands at the finger's position.
    if (!state->primary_finger) {
        state->primary_finger = f;
        call_ints(d, RUNTIME_MOUSE_MOVE, 2, cx, cy);
        call_ints(d, RUNTIME_MOUSE_BUTTON_PRESSED, 1, 1);
    }
}

static void finger_motion(Dispatch *d, const SDL_TouchFingerEvent *t)
{
    TouchFinger *f = finger_find(d->state, t->touchId, t->fingerId);
    if (!f) {
        return;
    }
    int32_t cx, cy;
    touch_canvas(d, t, &cx, &cy);
    // The primary finger moves the mouse before its own finger call, keeping the mouse position
    // current for the script.
    if (f == d->state->primary_finger) {
        call_ints(d, RUNTIME_MOUSE_MOVE, 2, cx, cy);
    }
    call_ints(d, RUNTIME_FINGER_MOVE, 3, f->number, cx, cy);
}

static void finger_up(Dispatch *d, const SDL_TouchFingerEvent *t)
{
    TouchFinger *f = finger_find(d->state, t->touchId, t->fingerId);
    if (!f) {
        return;
    }
    // Lifting the primary finger releases mouse button 1; fingers still down do not take over, and
    // the next finger to go down becomes primary.
    if (f == d->state->primary_finger) {
        d->state->primary_finger = nullptr;
        call_ints(d, RUNTIME_MOUSE_BUTTON_UP, 1, 1);
    }
    call_ints(d, RUNTIME_FINGER_UP, 1, f->number);
    // Unlinked before it is freed, so the list never points at released memory.
    finger_unlink(d->state, f);
    SDL_free(f);
}

static void handle_touch(Dispatch *d, const SDL_TouchFingerEvent *t)
{
    // SDL_MOUSE_TOUCHID marks touches SDL synthesises from the mouse.
    if (t->touchId == SDL_MOUSE_TOUCHID) {
        return; // a touch SDL made up from the mouse: the mouse events stand for it
    }
    // Only finger down, up and motion events are routed here, so anything else is motion.
    if (t->type == SDL_FINGERDOWN) {
        finger_down(d, t);
    } else if (t->type == SDL_FINGERUP) {
        finger_up(d, t);
    } else {
        finger_motion(d, t);
    }
}

// --- joysticks and controllers ---------------------------------------------------------------

static void joystick_added(Dispatch *d, int index)
{
    // A negative setting ignores every new joystick; 0 leaves game controllers to
    // controller_added; a positive one opens even game controllers here as raw joysticks.
    int32_t config_ui = cvar_read_int(&controller_config_ui);
    if (config_ui < 0) {
        log_info("Engine", "New non-controller joystick connected, but cvar_controller_config_ui is set to not "
                           "configure them. Ignoring.");
        return;
    }
    if (config_ui == 0 && SDL_IsGameController(index)) {
        return; // its controller-added event attaches it
    }
    const char *listed_name = SDL_JoystickNameForIndex(index);
    char name_for_index[128];
    SDL_strlcpy(name_for_index, listed_name ? listed_name : "", sizeof name_for_index);
    unsigned vendor = SDL_JoystickGetDeviceVendor(index);
    unsigned product = SDL_JoystickGetDeviceProduct(index);
    // The one vendor and product pair in IGNORED_VENDOR and IGNORED_PRODUCT is logged and then
    // left unopened.
    bool ignore = vendor == IGNORED_VENDOR && product == IGNORED_PRODUCT;
    log_info("Engine", "New non-controller joystick connected! idx=%d name='%s' vendor=0x%X, product=0x%X, ignore=%s",
             index, name_for_index, vendor, product, ignore ? "true" : "false");
    if (ignore) {
        return;
    }
    SDL_Joystick *joystick = SDL_JoystickOpen(index);
    if (!joystick) {
        log_error("Engine", "Failed to open joystick idx %d ('%s'): %s", index, name_for_index, SDL_GetError());
        return;
    }
    const char *name = SDL_JoystickName(joystick);
    SDL_JoystickID jid = SDL_JoystickInstanceID(joystick);
    // An instance id of -1 means SDL could not give one; the joystick is closed again and nothing
    // reaches the script.
    if (jid == -1) {
        log_error("Engine", "Failed get jid for joystick idx %d ('%s'): %s", index, name ? name : "", SDL_GetError());
        SDL_JoystickClose(joystick);
        return;
    }
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
    log_info("Engine", "Opened joystick '%s': idx=%d jid=%u guid='%s'", name ? name : "", index, (unsigned)jid, guid);
    mrb_state *mrb = d->ctx->mrb;
    // The jid, name and GUID are built as script values before the joystick is kept, and are
    // passed only when keeping it succeeds.
    mrb_value argv[3] = { int_value(d, jid), mrb_str_new_cstr(mrb, name ? name : ""), mrb_str_new_cstr(mrb, guid) };
    // The engine keeps the joystick until the binding screen closes it or shutdown does.
    if (controller_raw_add(joystick) < 0) {
        log_error("Engine", "Can't keep joystick jid %u open: %s", (unsigned)jid, SDL_GetError());
        return;
    }
    call(d, RUNTIME_RAWJOYSTICK_CONNECTED, 3, argv);
}

static void controller_added(Dispatch *d, int index)
{
    const char *name = SDL_GameControllerNameForIndex(index);
    log_info("Engine", "Game controller connect: idx=%d (%s)", index, name ? name : "");
    // Controllers are attached only when the setting is 0 or negative; with a positive setting
    // joystick_added has already opened the device raw.
    if (cvar_read_int(&controller_config_ui) < 1) {
        controller_attach(d->ctx, index);
    }
}

// --- one event -------------------------------------------------------------------------------

static void handle_keyboard(Dispatch *d, const SDL_Event *event)
{
    if (event->type == SDL_TEXTINPUT) {
        handle_text(d, &event->text);
        return;
    }
    // Any type reaching here other than text input is a key press or release; the key symbol and
    // the modifier mask are passed as Integers.
    RuntimeMethod method = event->type == SDL_KEYDOWN ? RUNTIME_KEY_DOWN_RAW : RUNTIME_KEY_UP_RAW;
    call_ints(d, method, 2, event->key.keysym.sym, event->key.keysym.mod);
}

// Mouse events SDL made up from a touch are left out: the touch events stand for them.
static void handle_mouse(Dispatch *d, const SDL_Event *event)
{
    switch (event->type) {
    case SDL_MOUSEMOTION:
        // SDL_TOUCH_MOUSEID marks mouse events SDL synthesised from touches, which the touch
        // handlers already turned into mouse calls.
        if (event->motion.which != SDL_TOUCH_MOUSEID) {
            handle_mouse_motion(d, &event->motion);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event->button.which != SDL_TOUCH_MOUSEID) {
            call_ints(d, event->type == SDL_MOUSEBUTTONDOWN ? RUNTIME_MOUSE_BUTTON_PRESSED : RUNTIME_MOUSE_BUTTON_UP, 1,
                      event->button.button);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (event->wheel.which != SDL_TOUCH_MOUSEID) {
            handle_wheel(d, &event->wheel);
        }
        break;
    default:
        break;
    }
}

// A raw joystick's axis, hat and buttons.
static void handle_joystick(Dispatch *d, const SDL_Event *event)
{
    switch (event->type) {
    case SDL_JOYAXISMOTION:
        // which is the joystick's instance id, the same jid given to the script when it connected;
        // the axis value is passed raw.
        call_ints(d, RUNTIME_RAWJOYSTICK_AXIS, 3, event->jaxis.which, event->jaxis.axis, event->jaxis.value);
        break;
    case SDL_JOYHATMOTION:
        call_ints(d, RUNTIME_RAWJOYSTICK_HAT, 3, event->jhat.which, event->jhat.hat, event->jhat.value);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        // The button's state is passed as a bool, true when pressed, so one method serves both
        // down and up.
        mrb_value argv[3] = { int_value(d, event->jbutton.which), int_value(d, event->jbutton.button),
                              mrb_bool_value(event->jbutton.state == SDL_PRESSED) };
        call(d, RUNTIME_RAWJOYSTICK_BUTTON, 3, argv);
        break;
    }
    default:
        break;
    }
}

// A joystick or game controller plugged in or out.
static void handle_device(Dispatch *d, const SDL_Event *event)
{
    switch (event->type) {
    case SDL_JOYDEVICEADDED:
        joystick_added(d, event->jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        // For removal SDL gives the instance id, matching the jid sent on connection.
        log_info("Engine", "Joystick jid %u disconnected.", (unsigned)event->jdevice.which);
        call_ints(d, RUNTIME_RAWJOYSTICK_DISCONNECTED, 1, event->jdevice.which);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        controller_added(d, event->cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // For a controller removal SDL gives the instance id here, not a device index as on
        // addition.
        controller_remove(d->ctx, event->cdevice.which);
        break;
    default:
        break;
    }
}

static void handle_event(Dispatch *d, SDL_Event *event)
{
    switch (event->type) {
    case SDL_QUIT:
        // Quit is only recorded; events_quit_seen reports it later, and the script gets no call.
        d->state->quit_seen = true;
        break;
    case SDL_WINDOWEVENT:
        handle_window(d, &event->window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        handle_keyboard(d, event);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        handle_mouse(d, event);
        break;
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        handle_joystick(d, event);
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        handle_device(d, event);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        handle_touch(d, &event->tfinger);
        break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        // Turned off by events_init; should one arrive all the same, its text is ours to free.
        SDL_free(event->drop.file);
        break;
    default:
        break;
    }
}

// --- public ----------------------------------------------------------------------------------

void events_init()
{
    // With these off, SDL does not queue drop events, so the drop case of handle_event is not
    // expected to be reached.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
}

void events_dispatch_queued(EngineContext *ctx, RenderContext *render)
{
    // The fingers, primary finger, counter and quit flag live in the context, so they persist
    // across passes and ticks.
    Dispatch d = { ctx, engine_classes<EventState>(ctx), render, {} };
    uint32_t sizes_seen = 0; // the sizes are read whether they changed or not
    // Passing 0 as the last size change seen makes the sizes be read whether they changed or not.
    render_sizes_get(render, &d.sizes, &sizes_seen);
    // Restoring the arena after each event keeps the script values made for that event's call from
    // piling up over a large batch.
    int ai = mrb_gc_arena_save(ctx->mrb);
    CommandBuffer *batch;
    while ((batch = cmdqueue_pop(render->events)) != nullptr) {
        // The count is taken from the batch itself, and each record is read out into a local
        // SDL_Event before handling.
        uint64_t count = event_batch_count(batch); // never past what the buffer holds
        for (uint64_t i = 0; i < count; i++) {
            SDL_Event event;
            event_batch_read(batch, i, &event);
            handle_event(&d, &event);
            mrb_gc_arena_restore(ctx->mrb, ai);
        }
        // Each batch is released only after all its records are handled, then the next batch is
        // popped until the queue is empty.
        cmdbuf_release(batch);
    }
}

bool events_quit_seen(EngineContext *ctx)
{
    return engine_classes<EventState>(ctx)->quit_seen;
}

void events_forget(EngineContext *ctx)
{
    EventState *state = engine_classes<EventState>(ctx);
    // Every finger still down is freed first, then the whole state is reset, clearing the primary
    // finger, the counter and the quit flag.
    while (state->fingers) {
        TouchFinger *f = state->fingers;
        state->fingers = f->next;
        SDL_free(f);
    }
    *state = EventState{};
}

bool events_quit_requested()
{
    // The same query for the global engine context, for callers that hold no context.
    return events_quit_seen(&engine);
}

void events_shutdown()
{
    events_forget(&engine);
}
