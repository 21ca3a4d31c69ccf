# inputs_reference_docs.rb - the manual's reference for args.inputs: the inputs object, the
# keyboard and its key sets with the key names, the mouse, touch fingers and the controllers.
module Vyr
  class Inputs
    extend ::Docs
  end

  class Keyboard
    extend ::Docs
  end

  class KeyboardKeys
    extend ::Docs
  end

  class Controller
    extend ::Docs

    class Keys
      extend ::Docs
    end
  end

  class FingerTouch
    extend ::Docs
  end
end

ReferenceDocs.add(Vyr::Inputs, "args.inputs", [
  ["keyboard", "The keyboard: which keys went down, are held or came up this tick.",
   "args.state.paused = !args.state.paused if args.inputs.keyboard.key_down.p"],
  ["mouse", "The mouse: its position, clicks, buttons and wheel.",
   "args.outputs.sprites << { x: args.inputs.mouse.x - 8, y: args.inputs.mouse.y - 8, w: 16, h: 16, path: \"sprites/cursor.png\" }"],
  ["controller_one", "The first game controller (always there; ~connected~ says whether one is plugged in).",
   "args.state.player.x += args.inputs.controller_one.left_analog_x_perc * 6"],
  ["controller_two", "The second game controller.", "fire! if args.inputs.controller_two.key_down.a"],
  ["controller_three", "The third game controller.", "fire! if args.inputs.controller_three.key_down.a"],
  ["controller_four", "The fourth game controller.", "fire! if args.inputs.controller_four.key_down.a"],
  ["controllers", "The four controllers in an Array, first to fourth.",
   "args.inputs.controllers.each_with_index { |c, i| args.state.ready[i] = true if c.key_down.start }"],
  ["left", "True while left is held on the keyboard (left arrow or A) or on the first controller.",
   "args.state.x -= 4 if args.inputs.left"],
  ["right", "True while right is held on the keyboard (right arrow or D) or on the first controller.",
   "args.state.x += 4 if args.inputs.right"],
  ["up", "True while up is held on the keyboard (up arrow or W) or on the first controller.",
   "args.state.y += 4 if args.inputs.up"],
  ["down", "True while down is held on the keyboard (down arrow or S) or on the first controller.",
   "args.state.y -= 4 if args.inputs.down"],
  ["left_right", "-1 while left is held, 1 while right is held, otherwise 0 (keyboard or first controller).",
   "args.state.x += args.inputs.left_right * 4"],
  ["up_down", "1 while up is held, -1 while down is held, otherwise 0 (keyboard or first controller).",
   "args.state.y += args.inputs.up_down * 4"],
  ["directional_vector", "The held direction as { x:, y: } of length 1 (a diagonal too), or nil when none is held.",
   "v = args.inputs.directional_vector\nif v\n  args.state.x += v.x * 4\n  args.state.y += v.y * 4\nend"],
  ["directional_angle", "The held direction as an angle in degrees (0 is right, 90 up), or nil.",
   "args.state.facing = args.inputs.directional_angle || args.state.facing"],
  ["click", "Where the mouse was clicked this tick, as a point, or nil.",
   "args.state.target = args.inputs.click if args.inputs.click"],
  ["text", "The text typed this tick, as an Array of Strings (already shifted and in the keyboard's layout).",
   "args.state.name += args.inputs.text.join"],
  ["touch", "Every finger on a touch screen, a Hash of finger id to finger; empty without touch.",
   "args.inputs.touch.each_value { |f| args.outputs.solids << { x: f.x - 20, y: f.y - 20, w: 40, h: 40 } }"],
  ["finger_one", "The first finger that touched the screen and is still down, or nil.",
   "args.state.aim = args.inputs.finger_one.point if args.inputs.finger_one"],
  ["finger_two", "The second finger still down, or nil.", "zoom! if args.inputs.finger_one && args.inputs.finger_two"],
  ["finger_left", "Of the fingers down, the one on the left half of the screen, or nil.",
   "move_towards(args.inputs.finger_left) if args.inputs.finger_left"],
  ["finger_right", "Of the fingers down, the one on the right half of the screen, or nil.",
   "jump! if args.inputs.finger_right"],
  ["http_requests", "The development server's requests waiting this tick; a game may answer some itself.",
   "args.inputs.http_requests.each { |req| req.respond(200, \"hi\") if req.uri == \"/hello\" }"],
  ["history", "The recorded input of a replay, while one plays; otherwise nil.",
   "args.outputs.labels << { x: 10, y: 710, text: \"replay\" } if args.inputs.history"],
  ["headset", "Position and orientation of a headset in VR ({ position:, orientation: }); zeros elsewhere.",
   "args.state.look = args.inputs.headset[:orientation]"],
  ["clear", "Forgets every input of this tick: keys, clicks, fingers, controllers and server requests.",
   "args.inputs.clear if args.state.cutscene"]
])

ReferenceDocs.add(Vyr::Keyboard, "args.inputs.keyboard", [
  ["key_down", "The keys that went down this tick (see Key Names); a key is its tick count or false.",
   "jump! if args.inputs.keyboard.key_down.space"],
  ["key_held", "The keys held down since an earlier tick.", "args.state.charge += 1 if args.inputs.keyboard.key_held.space"],
  ["key_up", "The keys released this tick. A key tapped quicker than a tick is in ~key_down~ in its tick and here in the next, never held.",
   "fire!(args.state.charge) if args.inputs.keyboard.key_up.space"],
  ["left", "True while the left arrow or A is held.", "args.state.x -= 4 if args.inputs.keyboard.left"],
  ["right", "True while the right arrow or D is held.", "args.state.x += 4 if args.inputs.keyboard.right"],
  ["up", "True while the up arrow or W is held.", "args.state.y += 4 if args.inputs.keyboard.up"],
  ["down", "True while the down arrow or S is held.", "args.state.y -= 4 if args.inputs.keyboard.down"],
  ["left_arrow", "True while the left arrow alone is held (A does not count).", "turn_left if args.inputs.keyboard.left_arrow"],
  ["right_arrow", "True while the right arrow alone is held.", "turn_right if args.inputs.keyboard.right_arrow"],
  ["up_arrow", "True while the up arrow alone is held.", "climb if args.inputs.keyboard.up_arrow"],
  ["down_arrow", "True while the down arrow alone is held.", "duck if args.inputs.keyboard.down_arrow"],
  ["left_right", "-1 while left (arrow or A) is held, 1 while right (arrow or D) is, otherwise 0.",
   "args.state.x += args.inputs.keyboard.left_right * 4"],
  ["up_down", "1 while up (arrow or W) is held, -1 while down (arrow or S) is, otherwise 0.",
   "args.state.y += args.inputs.keyboard.up_down * 4"],
  ["directional_vector", "The held direction as { x:, y: } of length 1, or nil.",
   "v = args.inputs.keyboard.directional_vector\nargs.state.x += v.x * 4 if v"],
  ["directional_angle", "The held direction as an angle in degrees, or nil.",
   "args.state.facing = args.inputs.keyboard.directional_angle || args.state.facing"],
  ["key", "The names of the keys down, held, down or held, and up this tick, as a Hash of Arrays.",
   "puts args.inputs.keyboard.key[:down_or_held].inspect"],
  ["keys", "The same as ~key~.", "args.outputs.labels << { x: 10, y: 700, text: args.inputs.keyboard.keys[:held].join(\" \") }"],
  ["p", "True while P went down or is held (a plain ~p~ would print).", "pause! if args.inputs.keyboard.p"],
  ["has_focus", "Whether the game's window has the keyboard's focus.",
   "args.state.paused = true unless args.inputs.keyboard.has_focus"],
  ["clear", "Forgets the keys of this tick in all three sets.", "args.inputs.keyboard.clear if args.state.dialog_closed_now"]
])

ReferenceDocs.add(Vyr::KeyboardKeys, "args.inputs.keyboard.key_down", [
  ["truthy_keys", "The names of the keys in this set, in key order.", "puts args.inputs.keyboard.key_down.truthy_keys.inspect"],
  ["all", "The names of every key this set has known, in or out of it.", "args.inputs.keyboard.key_held.all.length"],
  ["any?", "True when one of the named keys is in the set; a name ending in ! is also taken out of it.",
   "fire! if args.inputs.keyboard.key_down.any?([:space, :enter!])"],
  ["all?", "True when every named key is in the set; names ending in ! are then taken out of it.",
   "save! if args.inputs.keyboard.key_held.all?([:control, :s!])"],
  ["get", "[name, value] for each named key: the tick it went down, false once it was taken out of the set, nil for a key it never held; a name ending in ! is taken out of the set.",
   "args.inputs.keyboard.key_down.set([:a], 12) # as if a went down at tick 12\n" \
   "args.inputs.keyboard.key_down.get([:a, :b])  # => [[:a, 12], [:b, nil]]"],
  ["set", "Puts the named keys into the set (at this tick, or the value given): for tests and replays.",
   "args.inputs.keyboard.key_down.set([:space])"],
  ["clear_key", "Takes one key out of the set, so later code this tick does not see it again.",
   "args.inputs.keyboard.key_down.clear_key(:space) if menu.take_space"],
  ["clear", "Takes every key out of the set.", "args.inputs.keyboard.key_down.clear"],
  ["left_right", "-1 when left is in the set, 1 when right is, otherwise 0.",
   "args.state.lane += args.inputs.keyboard.key_down.left_right"],
  ["up_down", "1 when up is in the set, -1 when down is, otherwise 0.",
   "args.state.menu_index -= args.inputs.keyboard.key_down.up_down"]
])

module Vyr
  class KeyboardKeys
    KEY_DESCRIPTIONS = {
      exclamation_point: "!", zero: "0", one: "1", two: "2", three: "3", four: "4", five: "5", six: "6",
      seven: "7", eight: "8", nine: "9", backspace: "Backspace", delete: "Delete", escape: "Escape",
      enter: "Enter (Return)", tab: "Tab", open_round_brace: "(", close_round_brace: ")",
      open_curly_brace: "{", close_curly_brace: "}", open_square_brace: "[", close_square_brace: "]",
      colon: ":", semicolon: ";", equal_sign: "=", hyphen: "-", space: "the space bar", dollar_sign: "$",
      double_quotation_mark: "\"", single_quotation_mark: "'", backtick: "`", tilde: "the tilde",
      period: ".", comma: ",", pipe: "|", underscore: "_", shift: "either Shift", control: "either Control",
      alt: "either Alt", meta: "either Meta (the Windows or Command key)", shift_left: "the left Shift",
      shift_right: "the right Shift", control_left: "the left Control", control_right: "the right Control",
      alt_left: "the left Alt", alt_right: "the right Alt", meta_left: "the left Meta",
      meta_right: "the right Meta", home: "Home", end: "End", left: "the left arrow", right: "the right arrow",
      up: "the up arrow", down: "the down arrow", pageup: "Page Up", pagedown: "Page Down",
      char: "the character of the last key, as a String", plus: "+", at: "@", forward_slash: "/",
      back_slash: "\\", asterisk: "*", less_than: "<", greater_than: ">", carat: "^ (also circumflex)",
      ampersand: "&", superscript_two: "² (on some layouts left of 1)", circumflex: "^",
      question_mark: "?", section_sign: "§", ordinal_indicator: "º", raw_key: "the SDL key code of the last key",
      hash: "#", percent_sign: "%"
    }.freeze
  end
end

ReferenceDocs.add_key_names(
  Vyr::KeyboardKeys, :docs_key_names, "Key Names",
  "Each set of keys (~key_down~, ~key_held~, ~key_up~) answers these names. A key's value is the tick\n" \
  "count at which it entered the set, or false or nil when it is not in it. Letters are ~a~ to ~z~; a\n" \
  "name ending in ~!~ (~key_down.space!~) answers the same and takes the key out of the set, so\n" \
  "nothing else sees it this tick. The console's toggle keys (backtick, tilde and the like) reach\n" \
  "the game only while the console is closed.",
  Vyr::KeyboardKeys::KEY_ORDER.map do |name|
    text = name.to_s.length == 1 ? "the #{name.to_s.upcase} key" : Vyr::KeyboardKeys::KEY_DESCRIPTIONS[name]
    [name, text || name.to_s.gsub("_", " ")]
  end,
  "def tick args\n  args.state.x ||= 640\n  kd = args.inputs.keyboard.key_down\n  args.state.x -= 10 if kd.left || kd.a\n" \
  "  args.state.x += 10 if kd.right || kd.d\n  save_game args if args.inputs.keyboard.key_held.control && kd.s\nend\n\n" \
  "def save_game args\n  $vyr.write_file \"data/x.txt\", args.state.x.to_s\nend"
)

ReferenceDocs.add(Vyr::Mouse, "args.inputs.mouse", [
  ["x", "The mouse's x in the game's coordinates.", "args.state.cursor_x = args.inputs.mouse.x"],
  ["y", "The mouse's y in the game's coordinates (0 at the bottom).", "args.state.cursor_y = args.inputs.mouse.y"],
  ["point", "The position as { x:, y:, w: 0, h: 0 }, ready for the geometry functions.",
   "hover = args.inputs.mouse.point.inside_rect?(button)"],
  ["position", "The same as ~point~.", "args.state.last_position = args.inputs.mouse.position"],
  ["rect", "The same as ~point~: a rectangle of no size at the mouse.",
   "args.geometry.find_intersect_rect(args.inputs.mouse.rect, args.state.cards)"],
  ["click", "Where a button went down this tick (x, y, point, created_at), or nil.",
   "select_at(args.inputs.mouse.click.point) if args.inputs.mouse.click"],
  ["down", "The same as ~click~.", "drag_start = args.inputs.mouse.down if args.inputs.mouse.down"],
  ["up", "Where a button came up this tick, or nil.", "drop! if args.inputs.mouse.up"],
  ["previous_click", "The click before this tick's, kept after its tick.",
   "double = click && args.inputs.mouse.previous_click && click.created_at - args.inputs.mouse.previous_click.created_at < 15"],
  ["moved", "True when the mouse moved this tick.", "args.state.idle_ticks = 0 if args.inputs.mouse.moved"],
  ["moved_at", "The tick count of the last move.", "show_cursor = Kernel.tick_count - args.inputs.mouse.moved_at < 120"],
  ["global_moved_at", "The application's tick count (not reset with the game) of the last move.",
   "Kernel.global_tick_count - args.inputs.mouse.global_moved_at"],
  ["previous_x", "The x before the last move.", "dx = args.inputs.mouse.x - args.inputs.mouse.previous_x"],
  ["previous_y", "The y before the last move.", "dy = args.inputs.mouse.y - args.inputs.mouse.previous_y"],
  ["relative_x", "How far the mouse moved in x this tick (also while grabbed).",
   "args.state.camera_angle += args.inputs.mouse.relative_x * 0.2"],
  ["relative_y", "How far the mouse moved in y this tick.", "args.state.pitch += args.inputs.mouse.relative_y * 0.2"],
  ["wheel", "The wheel's turn this tick as { x:, y: }, or nil.",
   "args.state.zoom += args.inputs.mouse.wheel.y * 0.1 if args.inputs.mouse.wheel"],
  ["button_left", "True while the left button is held.", "paint_at(args.inputs.mouse.point) if args.inputs.mouse.button_left"],
  ["button_middle", "True while the middle button is held.", "pan! if args.inputs.mouse.button_middle"],
  ["button_right", "True while the right button is held.", "erase_at(args.inputs.mouse.point) if args.inputs.mouse.button_right"],
  ["button_x1", "True while the first side button is held.", "back! if args.inputs.mouse.button_x1"],
  ["button_x2", "True while the second side button is held.", "forward! if args.inputs.mouse.button_x2"],
  ["button_bits", "The held buttons as bits: 1 left, 2 middle, 4 right, 8 and 16 the side buttons.",
   "both = args.inputs.mouse.button_bits & 5 == 5"],
  ["has_focus", "Whether the mouse is over the game's window.", "args.state.paused = true unless args.inputs.mouse.has_focus"],
  ["inside_rect?", "Whether the mouse is inside the rectangle.",
   "args.outputs.solids << button.merge(r: 255) if args.inputs.mouse.inside_rect?(button)"],
  ["inside_circle?", "Whether the mouse is inside the circle of that centre and radius.",
   "hit = args.inputs.mouse.inside_circle?({ x: 640, y: 360 }, 50)"],
  ["intersect_rect?", "Whether the mouse's point touches the rectangle.",
   "hover = args.inputs.mouse.intersect_rect?(args.state.card)"],
  ["clear", "Forgets this tick's click, release, move and wheel (position and buttons stay).",
   "args.inputs.mouse.clear if consumed"]
])

ReferenceDocs.add(Vyr::FingerTouch, "args.inputs.finger_one", [
  ["x", "The finger's x in the game's coordinates.", "args.state.x = args.inputs.finger_one.x"],
  ["y", "The finger's y.", "args.state.y = args.inputs.finger_one.y"],
  ["point", "The finger's position as a point [x, y].", "args.state.aim = args.inputs.finger_one.point"],
  ["position", "The same as ~point~.", "args.inputs.finger_one.position"],
  ["inside_rect?", "Whether the finger is inside the rectangle.", "press! if args.inputs.finger_one.inside_rect?(button)"],
  ["inside_circle?", "Whether the finger is inside the circle of that centre and radius.",
   "press! if args.inputs.finger_one.inside_circle?(pad_center, 80)"],
  ["moved", "True when the finger moved this tick.", "drag! if args.inputs.finger_one.moved"],
  ["moved_at", "The tick count of its last move.", "Kernel.tick_count - args.inputs.finger_one.moved_at"],
  ["global_moved_at", "The application's tick count of its last move.", "args.inputs.finger_one.global_moved_at"],
  ["down_at", "The tick count at which it touched the screen.", "long_press! if args.inputs.finger_one.down_at.elapsed?(60)"],
  ["global_down_at", "The application's tick count at which it touched the screen.", "args.inputs.finger_one.global_down_at"],
  ["touch_order", "Its place among the fingers down, counted from 0.", "first = args.inputs.finger_one.touch_order == 0"],
  ["first_tick_down", "True in the tick the finger touched the screen: a tap begins here.", "tap! if args.inputs.finger_one.first_tick_down"]
])

ReferenceDocs.add(Vyr::Controller, "args.inputs.controller_one", [
  ["key_down", "The controller's keys that went down this tick (see its Key Names).",
   "jump! if args.inputs.controller_one.key_down.a"],
  ["key_held", "The keys held since an earlier tick.", "run! if args.inputs.controller_one.key_held.b"],
  ["key_up", "The keys released this tick.", "throw! if args.inputs.controller_one.key_up.x"],
  ["connected", "Whether a controller is plugged into this slot.",
   "args.outputs.labels << { x: 10, y: 700, text: \"plug in a controller\" } unless args.inputs.controller_one.connected"],
  ["left", "True while left is held on the pad or the left stick.", "args.state.x -= 4 if args.inputs.controller_one.left"],
  ["right", "True while right is held.", "args.state.x += 4 if args.inputs.controller_one.right"],
  ["up", "True while up is held.", "args.state.y += 4 if args.inputs.controller_one.up"],
  ["down", "True while down is held.", "args.state.y -= 4 if args.inputs.controller_one.down"],
  ["left_right", "-1 while left is held, 1 while right is, otherwise 0.",
   "args.state.x += args.inputs.controller_one.left_right * 4"],
  ["up_down", "1 while up is held, -1 while down is, otherwise 0.", "args.state.y += args.inputs.controller_one.up_down * 4"],
  ["directional_vector", "The held direction as { x:, y: } of length 1, or nil.",
   "v = args.inputs.controller_one.directional_vector"],
  ["directional_angle", "The held direction as an angle in degrees, or nil.",
   "args.state.facing = args.inputs.controller_one.directional_angle || args.state.facing"],
  ["left_analog_x_perc", "The left stick's x from -1 to 1.", "args.state.x += args.inputs.controller_one.left_analog_x_perc * 8"],
  ["left_analog_y_perc", "The left stick's y from -1 to 1 (up is positive).",
   "args.state.y += args.inputs.controller_one.left_analog_y_perc * 8"],
  ["right_analog_x_perc", "The right stick's x from -1 to 1.", "args.state.aim_x = args.inputs.controller_one.right_analog_x_perc"],
  ["right_analog_y_perc", "The right stick's y from -1 to 1.", "args.state.aim_y = args.inputs.controller_one.right_analog_y_perc"],
  ["left_analog_x_raw", "The left stick's x as the device reports it (-32768 to 32767).",
   "puts args.inputs.controller_one.left_analog_x_raw"],
  ["left_analog_y_raw", "The left stick's y as the device reports it.", "puts args.inputs.controller_one.left_analog_y_raw"],
  ["right_analog_x_raw", "The right stick's x as the device reports it.", "puts args.inputs.controller_one.right_analog_x_raw"],
  ["right_analog_y_raw", "The right stick's y as the device reports it.", "puts args.inputs.controller_one.right_analog_y_raw"],
  ["left_hand", "The left hand controller's position and orientation in VR; zeros elsewhere.",
   "args.inputs.controller_one.left_hand[:position]"],
  ["right_hand", "The right hand controller's position and orientation in VR; zeros elsewhere.",
   "args.inputs.controller_one.right_hand[:orientation]"],
  ["activate_down", "Puts a key into key_down (and out of the other sets): for tests and replays.",
   "args.inputs.controller_one.activate_down(:a)"],
  ["activate_held", "Puts a key into key_held.", "args.inputs.controller_one.activate_held(:a)"],
  ["activate_up", "Puts a key into key_up.", "args.inputs.controller_one.activate_up(:a)"],
  ["clear", "Takes every key out of all three sets.", "args.inputs.controller_one.clear"]
])

ReferenceDocs.add(Vyr::Controller::Keys, "args.inputs.controller_one.key_down", [
  ["truthy_keys", "The names of the keys in this set.", "puts args.inputs.controller_one.key_down.truthy_keys.inspect"],
  ["activate", "Puts the key into this set at this tick.", "args.inputs.controller_one.key_down.activate(:start)"],
  ["deactivate", "Takes the key out of this set.", "args.inputs.controller_one.key_down.deactivate(:start)"],
  ["clear", "Takes every key out of this set.", "args.inputs.controller_one.key_down.clear"],
  ["back", "The same as ~select~.", "menu! if args.inputs.controller_one.key_down.back"],
  ["guide", "The same as ~home~.", "pause! if args.inputs.controller_one.key_down.guide"]
])

ReferenceDocs.add_key_names(
  Vyr::Controller::Keys, :docs_key_names, "Controller Key Names",
  "Each of a controller's key sets (~key_down~, ~key_held~, ~key_up~) answers these names. A key's\n" \
  "value is a tick count while it is in the set, nil when it is not.",
  [[:up, "up on the pad or the left stick"], [:down, "down on the pad or the left stick"],
   [:left, "left on the pad or the left stick"], [:right, "right on the pad or the left stick"],
   [:a, "the bottom face button"], [:b, "the right face button"], [:x, "the left face button"],
   [:y, "the top face button"], [:l1, "the left shoulder button"], [:r1, "the right shoulder button"],
   [:l2, "the left trigger"], [:r2, "the right trigger"], [:l3, "pressing the left stick"],
   [:r3, "pressing the right stick"], [:start, "Start"], [:select, "Select (also ~back~)"],
   [:home, "the guide button (also ~guide~)"], [:directional_up, "up on the pad alone"],
   [:directional_down, "down on the pad alone"], [:directional_left, "left on the pad alone"],
   [:directional_right, "right on the pad alone"]],
  "def tick args\n  args.state.x ||= 640\n  args.state.jumped_at ||= -60\n  c = args.inputs.controller_one\n" \
  "  args.state.jumped_at = Kernel.tick_count if c.key_down.a\n  args.state.x += c.left_right * 4\nend"
)
