# The engine's FFI::Draw methods, seen from a script: the commands each writes into the tick's
# stream (decoded by TestHooks.capture_draw), the alpha test, the defaults for missing or
# malformed values, and argument checking.
TestHooks.bind_draw
D = FFI::Draw.new

def capture(&block)
  TestHooks.capture_draw(&block)
end

assert 'the alpha test: nil draws opaque, 0 and anything between -1 and 1 draw nothing, 1.5 draws 1' do
  cases = [[nil, 255], [0, nil], [0.9, nil], [-0.5, nil], [1.5, 1], [128.9, 128], [255, 255],
           [false, nil], [true, nil], [:a, nil], ["255", nil], [0x100000000, nil], [0x100000001, 1],
           [Float::NAN, -2147483648], [1e20, -2147483648]]
  cases.each do |a, written|
    cmds = capture { D.draw_solid(0, 0, 10, 10, 255, 0, 0, a) }
    if written
      assert_equal [[:solid, 0.0, 0.0, 10.0, 10.0, 255, 0, 0, written, 1]], cmds, "alpha #{a.inspect}"
    else
      assert_equal [], cmds, "alpha #{a.inspect}"
    end
  end
end

assert 'uncoloured solids and borders are black; non-numbers take the field default' do
  cmds = capture do
    D.draw_solid(1, 2.5, 3, 4, nil, nil, nil, nil)
    D.draw_border_2("x", nil, 3, 4, 1, 2, 3, 4, nil)
    D.draw_solid_2(0, 0, 1, 1, 0, 0, 0, 255, 3)
    D.draw_border(0, 0, 1, 1, 2**40 + 7, 0, 0, 255)
  end
  assert_equal [[:solid, 1.0, 2.5, 3.0, 4.0, 0, 0, 0, 255, 1],
                [:border, 0.0, 0.0, 3.0, 4.0, 1, 2, 3, 4, 1],
                [:solid, 0.0, 0.0, 1.0, 1.0, 0, 0, 0, 255, 3],
                [:border, 0.0, 0.0, 1.0, 1.0, 7, 0, 0, 255, 1]], cmds
end

assert 'labels: a nil font is the null string, vertical alignment 2 and blend 1 unless given' do
  cmds = capture do
    D.draw_label(10, 20, "hi", 2, 1, 1, 2, 3, nil, nil)
    D.draw_label_2(10, 20, "hi", nil, nil, nil, nil, nil, 7, "font.ttf", 0)
    D.draw_label_3(10, 20, "hi", 1.5, 2, 0, 0, 0, 255, nil, nil, 2)
    D.draw_label(10, 20, "gone", 0, 0, 0, 0, 0, 0, nil)
  end
  assert_equal [[:label, 10.0, 20.0, "hi", nil, 2.0, 1, 1, 2, 3, 255, 2, 1],
                [:label, 10.0, 20.0, "hi", "font.ttf", 0.0, 0, 0, 0, 0, 7, 0, 1],
                [:label, 10.0, 20.0, "hi", nil, 1.5, 2, 0, 0, 0, 255, 2, 2]], cmds
end

assert 'sprites: defaults for absent attributes, Symbol paths by name, flips as 1 and 0' do
  cmds = capture do
    D.draw_sprite(1, 2, 3, 4, "a.png")
    D.draw_sprite_2(0, 0, 8, 8, "b.png", 45, 0.5)
    D.draw_sprite_3(0, 0, 8, 8, "c.png", 90, 10, 1, 2, 3, 4, 5, 6, 7, true, nil, 0, 1, 8, 9, 10, 11)
    D.draw_sprite_4(0, 0, 8, 8, "d.png", nil, nil, nil, nil, nil, nil, nil, nil, nil, false, 1,
                    nil, nil, nil, nil, nil, nil, 4)
    D.draw_sprite_hash({ path: :target, w: 5 })
    D.draw_sprite_hash({ x: 3 })
    D.draw_sprite_hash("not a Hash")
  end
  assert_equal [:sprite, "a.png", 1.0, 2.0, 3.0, 4.0, 0.0, 255, 255, 255, 255,
                0.0, 0.0, -1.0, -1.0, 0.0, 0.0, -1.0, -1.0, 0, 0, 0.5, 0.5, 1, 100], cmds[0]
  assert_equal [:sprite, "c.png", 0.0, 0.0, 8.0, 8.0, 90.0, 1, 2, 3, 10,
                4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 1, 0, 0.0, 1.0, 1, 100], cmds[1]
  assert_equal ["d.png", 0, 1, 4], [cmds[2][1], cmds[2][19], cmds[2][20], cmds[2][23]]
  assert_equal ["target", 5.0], [cmds[3][1], cmds[3][4]]
  assert_equal ["pixel", 3.0], [cmds[4][1], cmds[4][2]]
  assert_equal 5, cmds.length, "the 0.5 alpha and the non-Hash draw nothing"
end

assert 'a sprite path must be a String; wrong argument counts raise ArgumentError' do
  assert_raise(TypeError) { capture { D.draw_sprite(0, 0, 1, 1, nil) } }
  assert_raise(TypeError) { capture { D.draw_label(0, 0, :sym, 0, 0, 0, 0, 0, 255, nil) } }
  assert_raise(ArgumentError) { capture { D.draw_solid(0, 0, 1, 1) } }
  assert_raise(ArgumentError) { capture { D.draw_sprite_hash({}, {}) } }
end

assert 'triangles are read and not drawn: as arguments and as Hashes with source_x3' do
  cmds = capture do
    D.draw_triangle(*Array.new(18) { |i| i })
    D.draw_sprite_hash({ x: 0, y: 0, w: 1, h: 1, path: "p", source_x3: 4 })
    D.draw_sprite_hash({ x: 0, y: 0, w: 1, h: 1, path: "p", source_x3: nil })
  end
  assert_equal 1, cmds.length
  assert_equal "p", cmds[0][1]
end

assert 'lines: y2 nil ends at x + w, y + h (here a point); the alpha test applies to the FFI forms' do
  cmds = capture do
    D.draw_line(0, 0, 100, nil, 255, 255, 255, 255)
    D.draw_line_2(1, 2, 3, 4, nil, nil, nil, nil, 2)
    D.draw_line(1, 2, 3, 4, 255, 255, 255, 0)
  end
  assert_equal [[:line, 0.0, 0.0, 0.0, 0.0, 255, 255, 255, 255, 1],
                [:line, 1.0, 2.0, 3.0, 4.0, 0, 0, 0, 255, 2]], cmds
end

assert 'top-level commands: origin, cursors, screenshot, unload, fullscreen, grab, url' do
  cmds = capture do
    D.set_grid(640, 360.5, -1)
    D.set_cursor(nil, 0, 0)
    D.set_cursor("c.png", 3, 4)
    D.set_system_cursor("hand")
    D.toggle_cursor(nil)
    D.toggle_fullscreen(1)
    D.set_mouse_grab(2)
    D.unload_sprite("a.png")
    D.openurl("https://example.com")
    D.draw_screenshot("s.png", 0, 0, 1280, 720, 5, nil, 1, 2, 3, *Array.new(12))
  end
  assert_equal [[:origin, 640.0, 360.5, -1], [:cursor, nil, 0, 0], [:cursor, "c.png", 3, 4],
                [:system_cursor, "hand"], [:show_cursor, 0], [:fullscreen, 1], [:mouse_grab, 2],
                [:unload, "a.png"], [:open_url, "https://example.com"],
                [:screenshot, "s.png", 0.0, 0.0, 1280.0, 720.0, 5, 1, 2, 3, 0]], cmds
end

assert 'pixel arrays upload as 0xAABBGGRR words; a size that does not match the pixels uploads nothing' do
  cmds = capture do
    D.upload_pixel_array("pa", 2, 1, [0xFF0000FF, "x"])
    D.upload_pixel_array("bad", 2, 2, [1, 2, 3])
    D.upload_pixel_array("none", 0, 0, [])
  end
  assert_equal [[:pixel_array, "pa", 2, 1, 0xFF0000FF, 0]], cmds
end

assert 'outside a tick nothing is written and every method answers nil' do
  assert_nil D.draw_solid(0, 0, 1, 1, 255, 255, 255, 255)
  assert_nil D.draw_sprite_hash({ path: "a" })
  assert_nil D.set_grid(0, 720, -1)
  assert_equal [], capture {}
end
