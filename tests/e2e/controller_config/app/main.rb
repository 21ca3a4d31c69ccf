# A game that plugs in a virtual joystick SDL has no mapping for (native/pad.so) and drives
# the binding screen through SDL's own events: buttons, a stick and the hat bind parts, Space
# skips one and saves. A driver hooked behind the screen's tick runs every step, also while
# the game's own tick is held back. With second.txt present it only checks that the saved
# mapping makes the pad a game controller at once. Writes report.txt and quits.
SPACE = 32

module PadDriver
  def tick(args)
    shown = super
    $driver.step(args, self) if $driver
    shown
  end
end
Vyr::Controller::Config.prepend(PadDriver)

class Driver
  attr_reader :report

  def initialize(second)
    @plan = second ? [] : binding_plan
    @report = []
    @open_ticks = nil
  end

  def step(args, config)
    @opened ||= config.should_tick?
    @open_ticks ||= $game_ticks if config.should_tick?
    @closing_ticks = $game_ticks if config.should_tick?
    return if @plan.empty?
    return unless @plan.first.call(args, config)
    @plan.shift
    # Where a run that never finished got stuck.
    $vyr.ffi_file.write("progress.txt", "#{@plan.length} steps left at part #{config.current_part}, " \
                                        "bindings #{config.bindings.inspect}")
  end

  # kind 0 button, 1 axis, 2 hat, as VirtualPad.set takes them
  def seen?(config, kind, index, value)
    state = config.instance_variable_get(:@joystick_state)
    last = (state[[:buttons, :axes, :hats][kind]] || [])[index]
    return false if last.nil?
    return last == (value == 1) if kind == 0
    kind == 1 ? last[:currentval] == value : last == value
  end

  def opened?
    @opened
  end

  def held_ticks
    "#{@open_ticks} #{@closing_ticks}"
  end

  # Each entry runs once a step until it answers true.
  def binding_plan
    plan = [->(_args, c) { c.target && c.instance_variable_get(:@fading) == 0 && (@steady_steps = (@steady_steps || 0) + 1) > 5 },
            ->(args, _c) { args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "steady.png", a: 255 } }]
    part = 0
    # Each value is set once the screen has seen the one before: a press and release that
    # fell between two polls would never be seen.
    bind = lambda do |inputs|
      expected = part += 1
      inputs.each do |kind, index, value|
        waited = 0
        plan << ->(_a, _c) { VirtualPad.set(kind, index, value) }
        plan << lambda do |_a, c|
          next true if seen?(c, kind, index, value)
          waited += 1
          $vyr.ffi_file.write("progress.txt", "waiting for #{[kind, index, value]}; SDL reports " \
                                              "#{VirtualPad.get(kind, index)}") if waited == 60
          false
        end
      end
      plan << ->(_a, c) { c.current_part >= expected || c.playing_around? }
    end
    4.times { |b| bind.call([[0, b, 1], [0, b, 0]]) }       # A, B, X, Y
    bind.call([[1, 0, 2000], [1, 0, -20_000], [1, 0, 0]])    # left stick left
    bind.call([[1, 0, 20_000], [1, 0, 0]])                   # left stick right
    bind.call([[2, 0, 1], [2, 0, 0]])                        # left stick up on the hat
    (7..22).each { |p| bind.call([[0, p - 3, 1], [0, p - 3, 0]]) }
    # A key let go within the step it went down in is never seen, so it stays down until
    # it has worked.
    plan << ->(_a, _c) { VirtualPad.key(SPACE, true) }      # guide: skipped
    plan << ->(_a, c) { c.current_part == 24 }
    plan << ->(_a, _c) { VirtualPad.key(SPACE, false) }
    bind.call([[0, 20, 1], [0, 20, 0]])                      # start
    plan << ->(_a, c) { c.playing_around? }
    plan << ->(_a, _c) { VirtualPad.key(SPACE, true) }      # save
    plan << ->(_a, c) { !c.playing_around? }
    plan << ->(_a, _c) { VirtualPad.key(SPACE, false) }
    plan
  end
end

$game_ticks = 0

def tick(args)
  $game_ticks += 1
  # Plugged in after a few ticks: outputs.screenshots is only emptied once the game has
  # ticked more than once, and the game doesn't tick while the screen is open.
  if $game_ticks == 3
    $driver = Driver.new(!$vyr.ffi_file.read("second.txt").nil?)
    $vyr.ffi_misc.vyr_dlopen("pad.so")
    $driver.report << "attached #{VirtualPad.attach}"
  end
  pad = args.inputs.controller_one
  if $driver && pad.connected && !args.state.pressed_at
    args.state.pressed_at = $game_ticks
    VirtualPad.set(0, 0, 1)
  end
  # Held counts too: a key that went down in an engine tick without a step is held when
  # the game next looks.
  if (pad.key_down.a || pad.key_held.a) && !args.state.saw_a
    args.state.saw_a = true
    VirtualPad.set(0, 0, 0)
    r = $driver.report
    r << "screen opened #{$driver.opened?}"
    r << "game ticks while open #{$driver.held_ticks}"
    r << "controller one connected #{pad.connected}"
    r << "button 0 is a"
    $vyr.ffi_file.write("report.txt", r.join("\n") + "\n")
    $vyr.request_quit
  end
end
