# runtime_fakes.rb - stand-ins for the engine-bound FFI classes and the native output-list
# append, so the runtime library's tests can make a runtime and drive its step without the
# engine. Test files load it with eval(File.read(...)) from their own folder and then call
# fake_runtime / fake_boot / fake_engine_tick, or code_runtime / code_engine_tick / ticks_until
# where a game file's code runs as it loads, and with_test_clock where the code times itself.
# Not a test itself (no _test suffix).
module FFI
  # Files over three Hashes: $fake_files is what the game directory holds (reads), $fake_root
  # is what was written to the write area, $fake_engine what the executable carries.
  class File
    def read(path)
      raise TypeError, "expected String" unless path.is_a?(String)
      $fake_files[path]
    end

    def read_engine(path)
      $fake_engine[path]
    end

    def write(path, data)
      $fake_files[path] = data
    end

    def append(path, data)
      $fake_files[path] = ($fake_files[path] || "") + data
    end

    def write_root(path, data)
      $fake_root[path] = data
      true
    end

    def append_root(path, data)
      $fake_root[path] = ($fake_root[path] || "") + data
      true
    end

    def read_root_tail(path, max_bytes)
      text = $fake_root[path]
      text && text.bytesize > max_bytes ? text.byteslice(text.bytesize - max_bytes, max_bytes) : text
    end

    # [name, size, modification time]: a file's time is its place among what was written.
    def list_root(dir)
      prefix = "#{dir}/"
      $fake_root.keys.each_with_index.select { |k, _| k.start_with?(prefix) && !k[prefix.length..-1].include?("/") }
                .map { |k, i| [k[prefix.length..-1], $fake_root[k].bytesize, i] }
    end

    def delete(path)
      $fake_root.delete(path)
      nil
    end

    def path_exists(path)
      $fake_files.key?(path)
    end

    def mtime(path)
      $fake_mtimes[path] || -1
    end

    def mtime_stamp(path)
      $fake_mtimes[path] || -1
    end

    def stat(path)
      nil
    end

    def get_base_dir
      "/opt/tessaroven"
    end
  end

  class Misc
    # A coloured line adds its colour escape to the entry.
    def log(subsystem, level, text, color = nil)
      $fake_log << (color ? [subsystem, level, text, color] : [subsystem, level, text])
      nil
    end

    def device_size
      []
    end

    def http_respond(cptr, code, body, lines)
      $fake_responses << [cptr, code, body, lines]
      true
    end

    def httpserver_init(port)
      $fake_server_ports << port
      nil
    end

    def cvar_register(name, desc, type, deflt)
      [name, desc, type, deflt]
    end

    def close_raw_joystick(jid)
      $fake_closed_joysticks << jid
      nil
    end

    # A fixed-width font: every character 51 wide and 120 high at the measured size, unless
    # a test gives some characters widths of their own in $fake_glyph_widths.
    def calcstringbox(text, size_enum, font)
      widths = $fake_glyph_widths
      return [text.length * 51.0, 120.0] unless widths
      [text.each_char.map { |c| widths[c] || 51.0 }.sum, 120.0]
    end

    def getclipboard
      $fake_clipboard || ""
    end
  end

  class MRB
  end

  class Draw
    def set_grid(x, y, direction)
      $fake_draw << [:set_grid, x, y, direction]
    end

    def draw_screenshot(*values)
      $fake_draw << [:draw_screenshot, *values]
    end

    def upload_pixel_array(name, w, h, pixels)
      $fake_draw << [:upload_pixel_array, name, w, h, pixels.length]
    end
  end
end

# The native append splices Arrays of primitives and keeps anything else whole, and indexes
# nothing; enough for these tests, which push Hashes. TestHooks.bind_draw binds the real ones.
class Vyr::OutputsArray
  def add_dwim(o)
    o.is_a?(Array) ? concat(o) : push(o)
    self
  end

  def resolved?(o)
    true
  end

  def __index_ids__(_start)
    self
  end
end

# The game's tick: each test sets $game_tick to the body it wants.
def tick(args)
  $game_ticks += 1
  $game_tick.call(args) if $game_tick
end

def fake_runtime(argv = "/opt/tessaroven mygame", files = { "app/main.rb" => "# game" }, portrait: false)
  [:$vyr, :$runtime, :$recording, :$replay, :$console, :$args, :$state, :$grid, :$tests,
   :$wizards, :$fn, :$api, :$layout, :$log, :$cvars, :$inputs, :$outputs, :$audio].each do |g|
    eval("#{g} = nil")
  end
  $fake_files = files.dup
  $fake_root = {}
  $fake_engine = {}
  $fake_mtimes = {}
  $fake_log = []
  $fake_responses = []
  $fake_server_ports = []
  $fake_draw = []
  $fake_closed_joysticks = []
  $game_tick = nil
  $game_ticks = 0
  Docs.manual = nil # a new run has exported no manual yet
  Kernel.tick_count = -1
  Kernel.global_tick_count = -1
  padded = argv + ("\0" * (255 - argv.length))
  if portrait
    VYRRuntime.new("Linux", false, 0, 720, 1280, padded, "/opt/tessaroven", -43.0, :portrait, false)
  else
    VYRRuntime.new("Linux", false, 0, 1280, 720, padded, "/opt/tessaroven", -43.0, :landscape, false)
  end
end

# One engine tick as the per-frame function makes it: load what the runtime queued, run the
# step, report the loads complete. Loading a fake file runs nothing: the tick above is the
# game.
def fake_engine_tick(rt, ms)
  list = rt.get_ruby_reload_list
  loaded = list.length
  # Like the engine: a file that doesn't parse is reported, the others run.
  until list.empty?
    path = list.shift
    report = rt.hotload_syntax_report($fake_files[path] || "")
    report ? rt.file_load_failed(path, report) : rt.file_loaded(path)
  end
  rt.__sdl_tick__(ms)
  rt.reload_complete if loaded > 0
  ms
end

# Boots a runtime until the game is loaded: the first engine tick queues app/main.rb, the
# second loads it. Answers the next free clock value.
def fake_boot(rt, ms = 1000)
  fake_engine_tick(rt, ms)
  fake_engine_tick(rt, ms + 16)
  ms + 32
end

def log_texts
  $fake_log.map { |entry| entry[2] }
end

# The engine as fake_engine_tick has it, but a file's code ($fake_code[path]) runs while the
# file loads, so its requires happen then, and what it raises is its failure. A file holding
# "BROKEN" doesn't parse.
def code_engine_tick(rt, ms)
  list = rt.get_ruby_reload_list
  loaded = list.length
  until list.empty?
    path = list.shift
    $loads << path
    report = rt.hotload_syntax_report($fake_files[path] || "")
    next rt.file_load_failed(path, report) if report
    begin
      $fake_code[path].call if $fake_code[path]
      rt.file_loaded(path)
    rescue Exception => e
      rt.file_load_failed(path, e)
    end
  end
  rt.__sdl_tick__(ms)
  rt.reload_complete if loaded > 0
  ms
end

def code_runtime(files, code)
  rt = fake_runtime("/opt/tessaroven mygame", files)
  mrb = Object.new
  def mrb.parse(text)
    text.include?("BROKEN") ? "line 1:1: syntax error, unexpected end of file" : "Syntax OK"
  end
  rt.instance_variable_set(:@ffi_mrb, mrb)
  $fake_code = code
  $loads = []
  rt
end

# Runs the block with Time.now reading clock[0]: code under test that times itself sees the
# time a test sets (a callable advances clock[0] to say how long it takes), never what the
# machine is doing meanwhile.
def with_test_clock(clock)
  class << Time
    alias_method :__real_now__, :now
  end
  Time.define_singleton_method(:now) { Time.at(clock[0]) }
  yield
ensure
  class << Time
    alias_method :now, :__real_now__
  end
end

# A file saved anew: its contents and a later time.
def save(path, text)
  $fake_files[path] = text
  $fake_mtimes[path] = ($fake_mtimes[path].is_a?(Integer) ? $fake_mtimes[path] : 0) + 1
end

# Engine ticks until the block holds, at most limit of them; answers how many ran.
def ticks_until(rt, limit = 200)
  @ms ||= 1000
  count = 0
  until yield || count >= limit
    code_engine_tick(rt, @ms += 16)
    count += 1
  end
  count
end
