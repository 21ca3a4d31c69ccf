// Controllers and raw joysticks on SDL's virtual devices: controllers take the first free
// player slot through the real added and removed events, sampled keys reach the runtime one
// tick late as down, held and up, and joysticks SDL doesn't map follow controller.config_ui.
#include "unit/input_fixture.h"

#include <SDL.h>

// Virtual SDL devices are plugged and unplugged through the fixture. Each test drives ticks by
// hand and reads the runtime calls these produce.
class ControllerTest : public InputTest
{
protected:
    // One tick's controller work as the per-frame function does it: deliver, then sample.
    void tick(int player = 1)
    {
        // Delivery comes before SDL_JoystickUpdate and the poll, so each tick delivers the
        // previous tick's sample. That is why every key reaches the runtime one tick late.
        controller_dispatch_keys(&ctx, player);
        // Virtual button and axis changes become visible to the poll only after this update.
        SDL_JoystickUpdate();
        // The sample is stored in the player's row of ctx.key_states and ctx.axes, whose rows are
        // indexed from 0.
        controller_poll_keys(player, ctx.key_states[player - 1], ctx.axes[player - 1]);
    }

    // The joystick behind a player's controller, whose virtual buttons and axes tests set.
    static SDL_Joystick *pad(int player)
    {
        // Answers nullptr when the player's slot is empty.
        SDL_GameController *gc = controller_slot_get(player);
        return gc ? SDL_GameControllerGetJoystick(gc) : nullptr;
    }

    // Sets the virtual axis so that the controller reads exactly value. A trigger's raw axis
    // runs from -32768 at rest and SDL maps it onto 0..32767, so its raw value is searched.
    static void set_axis(SDL_Joystick *j, int axis, Sint16 value)
    {
        if (axis != SDL_CONTROLLER_AXIS_TRIGGERLEFT && axis != SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
            SDL_JoystickSetVirtualAxis(j, axis, value);
            return;
        }
        // Triggers are always read from player 1's controller, so set_axis on a trigger is only
        // meaningful for the first pad.
        SDL_GameController *gc = controller_slot_get(1);
        // The raw value is found by trial around the guess, because SDL's mapping of the raw axis
        // rounds. For example, 20001 gives a guess of 7234, and raw values 7226 to 7242 are tried.
        int guess = value * 2 - 32768;
        for (int raw = SDL_max(guess - 8, -32768); raw <= SDL_min(guess + 8, 32767); raw++) {
            SDL_JoystickSetVirtualAxis(j, axis, (Sint16)raw);
            SDL_JoystickUpdate();
            if (SDL_GameControllerGetAxis(gc, (SDL_GameControllerAxis)axis) == value) {
                return;
            }
        }
        ADD_FAILURE() << "no raw value reads as " << value;
    }

    // Plugs in one pad, runs its events, and discards the connect calls. It answers 1 once slot 1
    // holds the pad.
    int attach_one()
    {
        attach_virtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Virtual Pad");
        queue_sdl_events();
        dispatch();
        calls();
        return pad(1) ? 1 : 0;
    }
};

TEST_F(ControllerTest, ControllersTakeTheFirstFreeSlotAndGiveItBackWhenRemoved)
{
    // Five pads for four slots: the fifth finds no free slot and is ignored.
    for (int i = 0; i < 5; i++) {
        attach_virtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Virtual Pad");
    }
    queue_sdl_events();
    dispatch();
    EXPECT_EQ(calls(false), "[[:controller_one_connected], [:controller_two_connected], [:controller_three_connected], "
                       "[:controller_four_connected]]")
        << "known controllers are attached through their controller event, not opened as raw joysticks";
    std::vector<CapturedLog> logs = log_drain();
    // idx=4 is the fifth device, counted from 0.
    EXPECT_TRUE(log_contains(logs, LOG_INFO, "Game controller connect: idx=4 (Virtual Pad)"));
    EXPECT_TRUE(log_contains(logs, LOG_INFO, "  Assigned to: player 4"));
    EXPECT_TRUE(log_contains(logs, LOG_INFO, "No available controller slots, ignoring."));
    EXPECT_TRUE(log_contains(logs, LOG_INFO, "  Device name: Virtual Pad"));
    ASSERT_NE(controller_slot_get(2), nullptr);

    // The instance id is read before detaching, while the pad can still be reached.
    SDL_JoystickID second = SDL_JoystickInstanceID(pad(2));
    detach_virtual(second);
    queue_sdl_events();
    dispatch();
    // Removing a controller produces both the controller callback and the raw joystick callback.
    EXPECT_EQ(calls(false), "[[:controller_two_disconnected], [:rawjoystick_disconnected, " + std::to_string(second) + "]]");
    logs = log_drain();
    EXPECT_TRUE(log_contains(logs, LOG_INFO, "This was player two's controller."));
    EXPECT_EQ(controller_slot_get(2), nullptr);

    // The fifth was closed when it found no slot, so its later disconnect can no longer name it.
    SDL_JoystickID fifth = virtual_ids[4];
    detach_virtual(fifth);
    queue_sdl_events();
    dispatch();
    calls();
    EXPECT_TRUE(log_contains(log_drain(), LOG_INFO,
                             "Game controller disconnect: instance=" + std::to_string(fifth) + " ([don't know name?])"))
        << "the fifth was closed when no slot was free";

    attach_virtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Late Pad");
    queue_sdl_events();
    dispatch();
    // Slots 1, 3 and 4 are still held, and the new pad takes the freed slot 2.
    EXPECT_EQ(calls(false), "[[:controller_two_connected]]") << "a freed slot is taken again, whatever the others hold";
}

TEST_F(ControllerTest, AttachingAnAttachedControllerKeepsItsOneSlot)
{
    int index = attach_virtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Virtual Pad");
    // Attaching the same device index again answers 1 without taking a second slot or making a
    // second connect call.
    EXPECT_EQ(controller_attach(&ctx, index), 1);
    EXPECT_EQ(controller_attach(&ctx, index), 1);
    EXPECT_EQ(controller_slot_get(2), nullptr);
    EXPECT_EQ(calls(), "[[:controller_one_connected]]");
    // An index with no device answers 0.
    EXPECT_EQ(controller_attach(&ctx, 99), 0);
    EXPECT_FALSE(log_texts(log_drain(), LOG_ERROR).empty()) << "a controller that can't be opened is logged";
}

TEST_F(ControllerTest, KeysArriveOneTickLateAsDownHeldAndUp)
{
    ASSERT_EQ(attach_one(), 1);
    SDL_Joystick *j = pad(1);
    // Nothing is pressed yet, so nothing is delivered.
    tick();
    EXPECT_EQ(calls(), "[]");

    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
    tick();
    EXPECT_EQ(calls(), "[]") << "sampled now, delivered next tick";
    // The press reaches the runtime as down, then as held on each later tick it is still sampled.
    tick();
    EXPECT_EQ(calls(), "[[:controller_key_down, 1, 15]]");
    tick();
    tick();
    EXPECT_EQ(calls(), "[[:controller_key_held, 1, 15], [:controller_key_held, 1, 15]]");
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 0);
    tick();
    // The release is sampled on this tick; the held delivered here is the previous tick's sample.
    EXPECT_EQ(calls(), "[[:controller_key_held, 1, 15]]");
    tick();
    EXPECT_EQ(calls(), "[[:controller_key_up, 1, 15]]");
    tick();
    EXPECT_EQ(calls(), "[]");

    // A press seen by one poll only: down, then up, no held.
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_START, 1);
    tick();
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_START, 0);
    // START is sampled down on one poll only, so the runtime gets down and then up, with no held
    // between.
    tick();
    tick();
    EXPECT_EQ(calls(), "[[:controller_key_down, 1, 13], [:controller_key_up, 1, 13]]");
}

TEST_F(ControllerTest, SticksTriggersAndThePadMapToKeys)
{
    ASSERT_EQ(attach_one(), 1);
    SDL_Joystick *j = pad(1);
    struct Case
    {
        const char *what;
        // Each case sets either a button or an axis; the other field is -1.
        int button;     // -1: none
        int axis;       // -1: none
        Sint16 value;
        const char *down;
    } cases[] = {
        { "pad up: generic and pad-only direction, in index order", SDL_CONTROLLER_BUTTON_DPAD_UP, -1, 0,
          "[[:controller_key_down, 1, 1], [:controller_key_down, 1, 24]]" },
        { "right stick fully left", -1, SDL_CONTROLLER_AXIS_RIGHTX, -32768, "[[:controller_key_down, 1, 3]]" },
        { "left stick down past the threshold", -1, SDL_CONTROLLER_AXIS_LEFTY, 20001, "[[:controller_key_down, 1, 2]]" },
        { "a stick at exactly 20000", -1, SDL_CONTROLLER_AXIS_LEFTX, 20000, "[]" },
        { "a stick at exactly -20000", -1, SDL_CONTROLLER_AXIS_LEFTY, -20000, "[]" },
        { "left trigger at 20000", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000, "[]" },
        { "left trigger at 20001", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20001, "[[:controller_key_down, 1, 22]]" },
        { "back is select", SDL_CONTROLLER_BUTTON_BACK, -1, 0, "[[:controller_key_down, 1, 28]]" },
        { "guide is home", SDL_CONTROLLER_BUTTON_GUIDE, -1, 0, "[[:controller_key_down, 1, 29]]" },
    };
    for (const Case &c : cases) {
        if (c.button >= 0) {
            SDL_JoystickSetVirtualButton(j, c.button, 1);
        } else {
            set_axis(j, c.axis, c.value);
        }
        // Two ticks: the first samples the change and the second delivers it.
        tick();
        tick();
        EXPECT_EQ(calls(), c.down) << c.what;
        if (c.button >= 0) {
            SDL_JoystickSetVirtualButton(j, c.button, 0);
        } else {
            set_axis(j, c.axis, 0);
        }
        // The release is delivered over two more ticks, and its up calls are discarded so the next
        // case starts with nothing pressed.
        tick();
        tick();
        calls();
    }

    // Axis values pass through unchanged: raw 12345 is read as 12345.
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 12345);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    tick();
    // ctx.axes[0] is player 1's row: index 0 is the left stick's x, 1 its y, and 3 the right
    // stick's y.
    EXPECT_EQ(ctx.axes[0][0], 12345);
    EXPECT_EQ(ctx.axes[0][1], 0);
    EXPECT_EQ(ctx.axes[0][3], -32768);
    EXPECT_EQ(ctx.axes[1][0], 0) << "a player without a controller reads 0";
}

TEST_F(ControllerTest, UnpluggingWhileHeldReleasesTheKeysOneTickLater)
{
    ASSERT_EQ(attach_one(), 1);
    SDL_JoystickSetVirtualButton(pad(1), SDL_CONTROLLER_BUTTON_X, 1);
    tick();
    tick();
    tick();
    EXPECT_EQ(calls(), "[[:controller_key_down, 1, 16], [:controller_key_held, 1, 16]]");

    // The tick is split up here so the removal is handled between delivery and sampling.
    detach_virtual(virtual_ids[0]);
    queue_sdl_events();
    controller_dispatch_keys(&ctx, 1);
    dispatch(); // the removal empties the slot between delivery and sampling
    controller_poll_keys(1, ctx.key_states[0], ctx.axes[0]);
    // The held that was already sampled is still delivered before the disconnect calls.
    EXPECT_EQ(calls(false), "[[:controller_key_held, 1, 16], [:controller_one_disconnected], [:rawjoystick_disconnected, " +
                                std::to_string(virtual_ids[0]) + "]]");
    // The emptied slot reads as released, so up arrives one tick after the unplugging.
    tick();
    EXPECT_EQ(calls(), "[[:controller_key_up, 1, 16]]");
    tick();
    EXPECT_EQ(calls(), "[]");
}

TEST_F(ControllerTest, RawJoysticksFollowTheConfigCvar)
{
    // -1 leaves joysticks that SDL doesn't map unopened, so no runtime call is made for them.
    controller_config_ui = -1;
    attach_virtual(SDL_JOYSTICK_TYPE_ARCADE_STICK, "Stick");
    queue_sdl_events();
    dispatch();
    EXPECT_EQ(calls(), "[]");
    EXPECT_TRUE(log_contains(log_drain(), LOG_INFO,
                             "New non-controller joystick connected, but cvar_controller_config_ui is set to not configure them. Ignoring."));

    controller_config_ui = 0;
    // This vendor and product pair is logged with ignore=true and is not opened, so only "Stick"
    // produces a connect call.
    attach_virtual(SDL_JOYSTICK_TYPE_ARCADE_STICK, "Blocked", 0x046D, 0xC626);
    int index = attach_virtual(SDL_JOYSTICK_TYPE_ARCADE_STICK, "Stick");
    SDL_JoystickID jid = SDL_JoystickGetDeviceInstanceID(index);
    queue_sdl_events();
    dispatch();
    std::string connected = calls();
    EXPECT_EQ(connected.rfind("[[:rawjoystick_connected, " + std::to_string(jid) + ", \"Stick\", \"", 0), 0u) << connected;
    std::vector<CapturedLog> logs = log_drain();
    EXPECT_TRUE(log_contains(logs, LOG_INFO,
                             "New non-controller joystick connected! idx=1 name='Blocked' vendor=0x46D, product=0xC626, ignore=true"));
    EXPECT_TRUE(log_contains(logs, LOG_INFO,
                             "New non-controller joystick connected! idx=2 name='Stick' vendor=0x0, product=0x0, ignore=false"));

    // The open joystick's own events are forwarded; closing works once, and only for it.
    SDL_Joystick *stick = SDL_JoystickFromInstanceID(jid);
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_UP);
    queue_sdl_events();
    dispatch();
    std::string hat = "[:rawjoystick_hat, " + std::to_string(jid) + ", 0, 1]";
    EXPECT_NE(calls().find(hat), std::string::npos) << "an open joystick's events are forwarded";
    // The first close answers true; a second close of the same id answers false.
    EXPECT_TRUE(controller_raw_close(jid));
    EXPECT_FALSE(controller_raw_close(jid));
    EXPECT_EQ(SDL_JoystickFromInstanceID(jid), nullptr);

    // With 1, even a pad SDL maps as a controller is opened raw, and slot 1 stays empty.
    controller_config_ui = 1;
    int pad_index = attach_virtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Virtual Pad");
    SDL_JoystickID pad_jid = SDL_JoystickGetDeviceInstanceID(pad_index);
    queue_sdl_events();
    dispatch();
    connected = calls();
    EXPECT_EQ(connected.rfind("[[:rawjoystick_connected, " + std::to_string(pad_jid) + ", \"Virtual Pad\"", 0), 0u)
        << "with the screen for all joysticks a controller is opened raw: " << connected;
    EXPECT_EQ(controller_slot_get(1), nullptr);
    EXPECT_TRUE(log_contains(log_drain(), LOG_INFO, "Game controller connect: idx=3 (Virtual Pad)"));
    // Still open here: the fixture's controller_close_all closes it (ASan would see a leak).
}
