# The console's button menu: where its buttons sit on the layout grid, what they draw, the
# production set, custom buttons, and clicks that the menu takes from the game.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

# Stands in for the console: the menu only asks whether it is visible, its line height, and
# has it scroll and hide.
class MenuConsole
  attr_reader :calls
  attr_accessor :visible

  def initialize
    @calls = []
    @visible = true
  end

  def visible?
    @visible
  end

  def line_height_px
    20
  end

  [:scroll_up_half, :scroll_down_half, :scroll_to_bottom].each do |name|
    define_method(name) { @calls << name }
  end

  def hide
    @calls << :hide
    @visible = false
  end
end

def menu_setup(production: false)
  rt = fake_runtime
  rt.instance_variable_set(:@production, production)
  console = MenuConsole.new
  [rt, console, Vyr::Console::Menu.new(console)]
end

def menu_tick(rt, menu, click = nil)
  rt.args.outputs.reserved.clear
  rt.args.inputs.mouse.click = click ? Vyr::MousePoint.new(click[0], click[1]) : nil
  menu.tick(rt.args)
end

def button_places(menu)
  menu.buttons.map { |b| [b[:text], b[:rect][:x], b[:rect][:y], b[:rect][:w], b[:rect][:h]] }
end

def click_on(menu, text)
  rect = menu.buttons.find { |b| b[:text] == text }[:rect]
  [rect[:center_x], rect[:center_y]]
end

assert 'show menu alone, then the full set in two columns-wide cells of the layout grid' do
  rt, _, menu = menu_setup
  menu_tick(rt, menu)
  assert_equal [["show menu", 1164, 617, 100, 48]], button_places(menu)
  menu_tick(rt, menu, click_on(menu, "show menu"))
  menu_tick(rt, menu)
  assert_equal [["scroll up", 748, 617, 100, 48], ["scroll down", 852, 617, 100, 48],
                ["scroll end", 956, 617, 100, 48], ["close console", 1060, 617, 100, 48],
                ["hide menu", 1164, 617, 100, 48], ["record gameplay", 852, 565, 100, 48],
                ["start replay", 956, 565, 100, 48], ["framerate diagnostics", 1060, 565, 100, 48],
                ["reset game", 1164, 565, 100, 48], ["docs", 1164, 513, 100, 48],
                ["itch wizard", 1060, 513, 100, 48]], button_places(menu)
  menu_tick(rt, menu, click_on(menu, "hide menu"))
  menu_tick(rt, menu)
  assert_equal ["show menu"], menu.buttons.map { |b| b[:text] }
end

assert 'a production build shows only recording and replay' do
  rt, _, menu = menu_setup(production: true)
  menu_tick(rt, menu)
  assert_equal [["record gameplay", 1060, 617, 100, 48], ["start replay", 1164, 617, 100, 48]], button_places(menu)
end

assert 'a button draws a dimmed solid, a white border and its text wrapped at five characters' do
  rt, _, menu = menu_setup
  menu_tick(rt, menu)
  solid, border, *labels = rt.args.outputs.reserved.to_a
  assert_equal({ x: 1164, y: 617, w: 100, h: 48, a: 164, primitive_marker: :solid }, solid)
  assert_equal({ x: 1164, y: 617, w: 100, h: 48, r: 255, g: 255, b: 255, primitive_marker: :border }, border)
  assert_equal [["show", 1214, 651.0], ["menu", 1214, 639.0]], labels.map { |l| [l[:text], l[:x], l[:y]] }
  assert_equal [[1, -3, 255, 255, 255, :label]] * 2,
               labels.map { |l| [l[:alignment_enum], l[:size_enum], l[:r], l[:g], l[:b], l[:primitive_marker]] }
end

assert 'a click inside a button is the console\'s: the game sees no click and the action runs' do
  rt, console, menu = menu_setup
  menu_tick(rt, menu)
  menu_tick(rt, menu, click_on(menu, "show menu"))
  assert_nil rt.args.inputs.mouse.click
  menu_tick(rt, menu)
  [["scroll end", :scroll_to_bottom], ["scroll up", :scroll_up_half], ["scroll down", :scroll_down_half]].each do |text, call|
    console.calls.clear
    menu_tick(rt, menu, click_on(menu, text))
    assert_nil rt.args.inputs.mouse.click, text
    assert_equal [call], console.calls, text
  end
  console.calls.clear
  menu_tick(rt, menu, [600, 300])
  assert_equal [600, 300], [rt.args.inputs.mouse.click.x, rt.args.inputs.mouse.click.y], "a click elsewhere stays the game's"
  assert_equal [], console.calls
  menu_tick(rt, menu, click_on(menu, "close console"))
  assert_equal [:hide], console.calls
  console.visible = true
  menu_tick(rt, menu)
  assert_equal ["show menu"], menu.buttons.map { |b| b[:text] }, "closing hides the menu too"
end

assert 'a hidden console has no menu: nothing drawn, clicks left alone' do
  rt, console, menu = menu_setup
  console.visible = false
  menu_tick(rt, menu, [1214, 641])
  assert_equal [], rt.args.outputs.reserved.to_a
  assert_equal 1214, rt.args.inputs.mouse.click.x
end

assert 'custom buttons come after the menu\'s own, are drawn and run their action' do
  rt, _, menu = menu_setup(production: true)
  $custom_clicks = 0
  def menu.custom_buttons
    [button(id: :mine, row: 3, col: 0, text: "my tool", method: -> { $custom_clicks += 1 })]
  end
  menu_tick(rt, menu)
  assert_equal ["record gameplay", "start replay", "my tool"], menu.buttons.map { |b| b[:text] }
  assert_include rt.args.outputs.reserved.to_a.map { |p| p[:text] }, "tool"
  menu_tick(rt, menu, click_on(menu, "my tool"))
  assert_equal 1, $custom_clicks
end

assert 'docs lists the documented classes; a button whose feature is missing says so instead of raising' do
  rt, console, menu = menu_setup
  menu.show_menu_clicked
  menu_tick(rt, menu)
  $fake_log.clear
  menu_tick(rt, menu, click_on(menu, "itch wizard"))
  assert_include log_texts, "* INFO: Exiting wizard. :need_dev_id"
  $fake_log.clear
  wizards, $wizards = $wizards, Object.new
  begin
    menu_tick(rt, menu, click_on(menu, "itch wizard"))
  ensure
    $wizards = wizards
  end
  assert_true log_texts.any? { |t| t.include?("itch wizard") && t.include?("not available yet") }, log_texts.inspect
  $fake_log.clear
  menu_tick(rt, menu, click_on(menu, "docs"))
  assert_true log_texts.any? { |t| t.include?("Here are the classes that have documentation.") }, log_texts.inspect
  assert_equal [:scroll_to_bottom] * 3, console.calls
  assert_equal({ not_supported: menu.to_s }, menu.serialize)
end
