# FFI::File on a real directory (writes go to the disk under the game directory, reads come
# back through the virtual file system) and FFI::Misc's cvar, clipboard and raw joystick
# methods.
DIR = TestHooks.bind_file_and_misc
FILES = FFI::File.new
MISC = FFI::Misc.new

assert 'what is written reads back, in folders that did not exist too, and appends add' do
  [["a.txt", :write, "hello", "hello"],
   ["a.txt", :append, " world", "hello world"],
   ["deep/er/b.txt", :write, "inside", "inside"],
   ["root/c.txt", :write_root, "base", "base"],
   ["root/c.txt", :append_root, "d", "based"],
   ["empty.txt", :write, "", ""]].each do |path, method, data, expected|
    assert_true FILES.send(method, path, data), "#{method} #{path}"
    assert_equal expected, FILES.read(path), "#{method} #{path}"
    assert_true FILES.path_exists(path), path
    assert_true FILES.mtime(path) > 0, path
  end
  assert_equal [DIR, DIR], [FILES.get_game_dir, FILES.get_base_dir]
end

assert 'stat and list describe files and folders; a missing path answers nil, -1, false or []' do
  FILES.write("s/one.txt", "12345")
  FILES.write("s/two.txt", "")
  FILES.write("s/sub/three.txt", "3")
  stat = FILES.stat("s/one.txt")
  assert_equal ["s/one.txt", 5, :regular, false], [stat[:path], stat[:file_size], stat[:file_type], stat[:readonly]]
  assert_equal FILES.mtime("s/one.txt"), stat[:mod_time]
  assert_equal :directory, FILES.stat("s/sub")[:file_type]
  assert_equal ["one.txt", "sub", "two.txt"], FILES.list("s").sort
  [["missing.txt"], ["s/missing/deeper.txt"]].each do |(path)|
    assert_nil FILES.read(path), path
    assert_nil FILES.stat(path), path
    assert_false FILES.path_exists(path), path
    assert_equal(-1, FILES.mtime(path), path)
    assert_equal [], FILES.list(path), path
  end
  assert_false FILES.write("s/sub", "a folder is not a file")
end

assert 'delete removes files and empty folders and raises with the reason otherwise' do
  FILES.write("d/gone.txt", "x")
  FILES.write("d/full/kept.txt", "x")
  assert_nil FILES.delete("d/gone.txt")
  assert_false FILES.path_exists("d/gone.txt")
  [["d/gone.txt", "PHYSFS_ERR_NOT_FOUND"],
   ["d/full", "PHYSFS_ERR_DIR_NOT_EMPTY"]].each do |path, reason|
    e = assert_raise(RuntimeError) { FILES.delete(path) }
    assert_equal "Error occurred in delete_file: #{reason}", e.message, path
  end
  assert_nil FILES.delete("d/full/kept.txt")
  assert_nil FILES.delete("d/full")
  assert_equal [], FILES.list("d")
end

assert 'cvars register by type name, read back typed, take pending values and refuse when locked' do
  [["t.string", "string", "abc", "abc"],
   ["t.int", "int", "-5", -5],
   ["t.uint", "uint", "-1", 4294967295],
   ["t.float", "float", "1.5", 1.5],
   ["t.bool", "bool", "1", true]].each do |name, type, default, value|
    assert_true MISC.cvar_register(name, "a #{type}", type, default), name
    assert_equal value, MISC.cvar_get(name), name
  end
  assert_false MISC.cvar_register("t.bad", "unknown type", "double", "1")
  assert_nil MISC.cvar_get("t.bad")
  assert_true MISC.cvar_set("t.int", "42")
  assert_equal 42, MISC.cvar_get("t.int")
  assert_true MISC.cvar_set("t.later", "7") # kept until the cvar is registered
  assert_true MISC.cvar_register("t.later", "pending", "int", "0")
  assert_equal 7, MISC.cvar_get("t.later")
  assert_false MISC.cvar_islocked("t.int")
  assert_false MISC.cvar_islocked("t.nothing")
  assert_true TestHooks.cvar_lock("t.int")
  assert_true MISC.cvar_islocked("t.int")
  assert_false MISC.cvar_set("t.int", "1")
  assert_equal 42, MISC.cvar_get("t.int")
end

assert 'the clipboard reads back what was copied' do
  assert_true TestHooks.set_clipboard("copied text")
  assert_equal "copied text", MISC.getclipboard
end

assert 'a raw joystick is closed once; unknown and out-of-range ids do nothing' do
  id = TestHooks.open_raw_joystick
  assert_true TestHooks.joystick_open?(id)
  assert_nil MISC.close_raw_joystick(id)
  assert_false TestHooks.joystick_open?(id)
  [id, id + 1000, 2**40, -2**40].each do |unknown|
    assert_nil MISC.close_raw_joystick(unknown), unknown.to_s
    assert_nil MISC.convert_rawjoystick_to_controller(unknown), unknown.to_s
  end
end

assert 'a controller mapping is appended to the write directory as one line; breaks and NUL are refused' do
  good = "0300000012ab000034cd000001000000,Pad,platform:Linux,a:b0"
  assert_nil MISC.add_controller_config(good)
  ["#{good}\n#{good}", "#{good}\r", "#{good}\0,b:b1"].each do |bad|
    assert_nil MISC.add_controller_config(bad), bad.inspect
  end
  assert_equal "#{good}\r\n", FILES.read("user_controller_mappings.txt")
  assert_raise(TypeError) { MISC.add_controller_config(nil) }
end

TestHooks.remove_dir(DIR)
