# The runtime object's services for games over recording stand-ins of the FFI objects: change-
# only cursor and window requests, text measures, files, the game id, platform tests, log
# levels and outside commands.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

module FFI
  class Draw
    [:toggle_cursor, :set_system_cursor, :set_cursor, :set_mouse_grab, :toggle_fullscreen, :openurl,
     :unload_sprite].each do |name|
      define_method(name) { |*values| $fake_draw << [name, *values]; nil }
    end
  end

  class Misc
    def calcstringbox(text, size_enum, font)
      $fake_measured << [text, size_enum, font]
      [204.0, 51.0]
    end

    def cvar_get(name)
      $fake_cvars[name]
    end

    def vyr_dlopen(name)
      [:dlopen, name]
    end

    def set_window_title(title)
      $fake_title = title
    end
  end

  class File
    def list(dir)
      [:list, dir]
    end

    def delete_in_game_dir(path)
      $fake_deleted << path
      nil
    end

    def load_image(path)
      path == "two.png" ? ["\xff\0\0\xff\0\xff\0\xff", 2, 1] : nil
    end

    def stat(path)
      $fake_files.key?(path) ? { path: path } : nil
    end

    def get_base_dir
      $fake_base_dir
    end

    def get_game_dir
      $fake_game_dir
    end
  end
end

def services_runtime
  rt = fake_runtime
  $fake_measured = []
  $fake_cvars = {}
  $fake_deleted = []
  $fake_draw.clear # the grid's origin, sent at start
  rt
end

assert 'cursor, grab and fullscreen requests go out only when they change something' do
  rt = services_runtime
  rt.show_cursor
  assert_equal [], $fake_draw, "the cursor starts shown"
  rt.hide_cursor
  rt.hide_cursor
  assert_false rt.cursor_shown?
  rt.show_cursor
  rt.set_window_fullscreen(true)
  rt.set_window_fullscreen(true)
  rt.set_window_fullscreen(false)
  rt.set_mouse_grab(true)
  rt.set_mouse_grab(true)
  rt.set_mouse_grab(0)
  assert_equal [[:toggle_cursor, false], [:toggle_cursor, true], [:toggle_fullscreen, true],
                [:toggle_fullscreen, false], [:set_mouse_grab, 1], [:set_mouse_grab, 0]], $fake_draw
  $fake_draw.clear
  rt.set_system_cursor(:hand)
  rt.set_cursor("sprites/c.png")
  rt.openurl("https://example.org")
  rt.reset_sprite("sprites/a.png")
  rt.set_window_title(42)
  assert_equal [[:set_system_cursor, "hand"], [:set_cursor, "sprites/c.png", 0, 0],
                [:openurl, "https://example.org"], [:unload_sprite, "sprites/a.png"]], $fake_draw
  assert_equal "42", $fake_title
end

assert 'calcstringbox measures at size enum 40 and scales to the wanted size' do
  rt = services_runtime
  # 204 x 51 at point size 102: size enum 0 is point size 22, size enum 2 is 26.
  assert_equal [45, 11], rt.calcstringbox("abc")
  assert_equal [53, 13], rt.calcstringbox("abc", 2)
  assert_equal [["abc", 40, "font.ttf"], ["abc", 40, "font.ttf"]], $fake_measured
  assert_nil rt.text_font
end

assert 'file services forward to FFI::File and delete where write_file writes' do
  rt = services_runtime
  assert_equal [:list, "app"], rt.list_files("app")
  rt.delete_file("data/save.txt")
  assert_nil rt.delete_file_if_exist("data/none.txt")
  $fake_files["data/there.txt"] = "x"
  assert_true rt.delete_file_if_exist?("data/there.txt")
  assert_true rt.delete_file_if_exist?("data/none.txt")
  assert_equal ["data/save.txt", "data/there.txt"], $fake_deleted
  assert_equal({ pixels: "\xff\0\0\xff\0\xff\0\xff", w: 2, h: 1 }, rt.get_pixels("two.png"))
  assert_nil rt.get_pixels("notes.txt")
  assert_equal [:dlopen, "ext.so"], rt.dlopen("ext.so")
end

assert 'the game id is the registered cvar, hello-SDL when empty' do
  rt = services_runtime
  assert_equal "hello-SDL", rt.get_game_id
  $fake_cvars["game_metadata.gameid"] = ""
  assert_equal "hello-SDL", rt.get_game_id
  $fake_cvars["game_metadata.gameid"] = "space_game"
  assert_equal "space_game", rt.get_game_id
end

assert 'game directory URLs percent-encode every byte outside the safe set' do
  assert_equal "/tmp/my%20game/a-b_c.d~e/%C3%BC%23%3F", Vyr::Runtime.url_encode_path("/tmp/my game/a-b_c.d~e/ü#?")
end

assert 'platform? takes the running platform tags as Symbols or text, and only its own name' do
  rt = services_runtime
  [[:linux, true], [:desktop, true], [:windows, false], [:ios, false], ["Linux", true], ["linux", true],
   ["desktop", true], ["iOS", false], ["Windows", false], [nil, false]].each do |tag, expected|
    assert_equal expected, rt.platform?(tag), tag.inspect
  end
end

assert 'log_level= keeps known values, logs a change once and resets unknown ones to :on' do
  rt = services_runtime
  [[:off, :off, :off, true], [:off, :off, :off, false], [:on, :on, :on, true], [:loud, nil, :on, false],
   [nil, nil, :on, false]].each do |value, answer, level, logged|
    $fake_log.clear
    result = rt.send(:log_level=, value)
    assert_equal answer, result, value.inspect
    assert_equal level, rt.log_level, value.inspect
    changed = log_texts.any? { |t| t.include?("Log level has been changed to: [#{value}]") }
    assert_equal logged, changed, value.inspect
  end
end

assert 'exec quotes every element of an Array for the shell and runs a String as it is' do
  rt = services_runtime
  assert_equal "a b; x", rt.exec(["printf", "%s", "a b; x"])
  assert_equal "it's", rt.exec(["printf", "%s", "it's"])
  assert_equal "ab", rt.exec("printf a; printf b")
end

assert 'the relative game directory drops the base directory and a leading ./' do
  rt = services_runtime
  [["/opt/t", "/opt/t/mygame", "/mygame"], ["/opt/t", "./mygame", "mygame"], ["/opt/t", "/home/g", "/home/g"],
   [nil, ".\\games\\x", "games\\x"]].each do |base, game, expected|
    $fake_base_dir = base
    $fake_game_dir = game
    assert_equal expected, rt.get_relative_game_dir, game
  end
end

# Last in this file: it changes NilClass and FalseClass for the rest of the process.
assert 'disable_nil_coersion! removes the nil-coercion methods once' do
  rt = services_runtime
  assert_true nil.respond_to?(:assign_method_missing)
  assert_nil rt.disable_nil_coersion!
  assert_true $disable_nil_coersion
  assert_false nil.respond_to?(:assign_method_missing)
  assert_false false.respond_to?(:feels_like_an_array?)
  assert_nil rt.disable_nil_coersion!
end
