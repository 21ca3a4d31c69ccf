# The manual covers what a game calls: every public method of the objects a game is handed
# has a docs entry, found by the topic's name and by docs_search. Which methods a game calls is
# decided by these rules, not by a list:
# - the object's public methods beyond those every object has (every module, for a module;
#   every class, for a class);
# - not __names__ nor names that begin with __, the runtime's own;
# - not the engine's handles (names beginning ffi_), which the runtime sets for itself;
# - not deprecated names, those defined in a *deprecated.rb file or by a module named *Deprecated;
# - not names defined below a line "private" of their class (the interpreter does not enforce
#   it, nor list them apart: the source says they are the class's own);
# - not the manual's own methods on a documented module (docs, docs_search, the docs_ topics);
# - a method a documented module mixes in (Vyr::Geometry's inside_rect? on a mouse click) is
#   covered by that module's entry;
# - a writer name= is covered by the entry of name;
# - key names (the keyboard's and a controller's) by their line in the topic of key names, and
#   any name by its line in a topic of names (args.grid's screen sizes);
# - of the runtime object ($vyr), every public method as of any object, less the names the
#   engine calls itself (src/script/bridge_methods.cpp lists them), the steps of its own start
#   and tick and its bookkeeping (RUNTIME_OWN below), and what the files of its event bridge,
#   reloading, source backups, command line, draw pass, slow-frame report, completion, report
#   suggestions and development server define (RUNTIME_OWN_FILES below): what its tick and
#   tools call, not a game;
# - of the console, what its state file and its toasts define (console.rb, console_toast.rb)
#   and its settings (attr_accessor, which have no source line), less the steps of its own
#   start, log and tick (CONSOLE_OWN below); its keys, drawing and line wrapping
#   (console_input.rb, console_render.rb, console_wrap.rb) are what its tick calls, not a game.
# Modules the runtime calls for itself are not walked: a Vyr:: module or class with functions
# of its own that has no docs is one the manual and the README never name (Vyr::Log, Vyr::Help,
# Vyr::Entity, Vyr::Trace, Vyr::LiteralReader, Vyr::WholeNumber, Vyr::Sound and
# Vyr::Primitive's functions are called from tessar/ alone: a game logs with puts and the log_
# methods, makes entities through args.state, traces with trace! and reads a saved state with
# $vyr.deserialize_state, each documented where it is reached). The last test below holds to it.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))
# The methods the engine binds in C are part of what a game calls.
TestHooks.bind_geometry
TestHooks.bind_fn

# The runtime's files whose methods its tick and tools call: the engine's events and their
# steps (c_bridge.rb), reloading (hotload.rb, async_require.rb), source backups (backup.rb),
# the command line's options (cli.rb), the draw pass (draw.rb), the slow-frame report's parts
# (framerate_diagnostics.rb), the console's completion (autocomplete.rb), the reports'
# suggestions (did_you_mean.rb) and the development server (devserver/api.rb).
RUNTIME_OWN_FILES = ["runtime/c_bridge.rb", "runtime/hotload.rb", "runtime/async_require.rb", "runtime/backup.rb",
                     "runtime/cli.rb", "runtime/draw.rb", "runtime/framerate_diagnostics.rb", "runtime/autocomplete.rb",
                     "runtime/did_you_mean.rb", "devserver/api.rb"].map { |f| "tessar/#{f}" }.freeze
# The runtime's own steps and bookkeeping: each mixin's start (*_init), the parts of its tick
# (calc_wrapper ... tick_vyr_engine_after, the clearing between steps, the frame-rate check,
# the sound queue's hand-over to args.audio, the notifications' step), the report of a
# failed step and its export, a benchmark's single run, the source search's
# word filter, and the lists and flags its steps keep (files reloaded, scheduled callbacks,
# the hot-load switches, the load status, the recorded input, the controller set-up screen).
RUNTIME_OWN = ["framerate_init", "sound_queue_init", "calc_wrapper", "eval_or_create_main_rb", "skip_tick_usr_engine?",
               "slowmo_step?", "tick_vyr_engine_before", "tick_console", "tick_usr_engine", "tick_core",
               "tick_vyr_engine_after", "tick_api", "clear_inputs", "clear_draw_passes", "clear_draw_primitives",
               "check_framerate", "reset_framerate_calculation", "delta_framerate", "framerate_below_threshold?",
               "migrate_legacy_sounds", "dequeue_sounds",
               "tick_notification", "render_replay_mouse", "console_button_primitive", "print_console_activation_help",
               "pretty_print_exception_and_export!", "export!", "raise_conversion_for_rendering_failed",
               "benchmark_single", "ignore_search_term?", "files_reloaded", "reloaded_files", "required_files",
               "reload_list_history", "scheduled_callbacks", "suppress_hotload", "suppress_mailbox", "reserved_primitives",
               "remote_hotload_client_wrapper", "load_status", "input_history", "controller_config", "sdl_tick",
               "time_per_tick", "y_offset"].freeze

def engine_calls
  text = File.read(File.join(File.dirname(__FILE__), "../../../src/script/bridge_methods.cpp"))
  text.split("\"").each_slice(2).map { |pair| pair[1] }.compact
end

def defined_in(object, name)
  location = object.method(name).source_location
  location ? location[0].to_s : ""
rescue NameError
  ""
end

$source_lines = {}
$source_root ||= File.join(File.dirname(__FILE__), "../../..")

def private_in_source?(object, name)
  location = object.method(name).source_location
  return false unless location && location[0].to_s.start_with?("tessar/")
  file = location[0].to_s.start_with?("/") ? location[0].to_s : File.join($source_root, location[0].to_s)
  lines = ($source_lines[file] ||= File.read(file).split("\n"))
  indent = lines[location[1] - 1].to_s.length - lines[location[1] - 1].to_s.lstrip.length
  (location[1] - 2).downto(0) do |i|
    text = lines[i].strip
    next if text.empty? || lines[i].length - lines[i].lstrip.length > indent
    return true if text == "private"
    return false if text == "public" || text.start_with?("class ") || text.start_with?("module ")
  end
  false
rescue NameError
  false
end

def owner_name(object, name)
  object.method(name).owner.name.to_s
rescue NameError
  ""
end

# The documented module, other than the object's own class, whose entry covers a mixed-in
# method: the module itself or the documented one of the same last name.
def mixed_in_documented?(object, name)
  owner = owner_name(object, name)
  return false if owner.empty? || owner == object.class.name.to_s
  short = owner.split("::").last
  faces = [owner, short].select { |n| Object.const_defined?(n.split("::").first) }.map do |n|
    n.split("::").inject(Object) { |m, c| m.const_defined?(c) ? m.const_get(c) : nil }
  end
  faces.compact.any? { |face| $docs_classes.any? { |k| k.equal?(face) } && face.respond_to?("docs_#{name}") }
end

# The manual's own methods on a documented module (docs, docs_search, its topics) are left out.
def walked_methods(object, everyone)
  manual = Docs.instance_methods.map(&:to_s)
  (object.public_methods - everyone.public_methods).map(&:to_s).reject do |name|
    name.start_with?("__") || name.start_with?("ffi_") || defined_in(object, name).end_with?("deprecated.rb") ||
      owner_name(object, name).end_with?("Deprecated") || private_in_source?(object, name) ||
      name.start_with?("docs_") || manual.include?(name) || mixed_in_documented?(object, name)
  end
end

# What each object calls its methods, with the class whose topics document them.
CONSOLE_FILES = ["tessar/console/console.rb", "tessar/console/console_toast.rb"].freeze
# The console's own steps: its start (init_colors, load_history), its log's bookkeeping
# (append_log_entry, log_ends_with_last_lines?, forget_last_lines), the prompt's history file
# (append_history) and what the runtime's tick calls (tick, calc, report_own_exception).
CONSOLE_OWN = ["init_colors", "load_history", "append_log_entry", "log_ends_with_last_lines?", "forget_last_lines",
               "append_history", "tick", "calc", "report_own_exception"].freeze

def console_methods(console)
  walked_methods(console, Object.new).select do |name|
    file = defined_in(console, name)
    CONSOLE_FILES.include?(file) || file.empty?
  end - CONSOLE_OWN
end

def walked_objects(rt)
  args = rt.args
  inputs = args.inputs
  finger = Vyr::FingerTouch.new
  test_assert = Vyr::Assert.new
  plain = Object.new
  engine = engine_calls
  runtime = walked_methods(rt, plain).reject do |name|
    reader = name.end_with?("=") ? name[0..-2] : name
    engine.include?(name) || RUNTIME_OWN.include?(reader) || RUNTIME_OWN_FILES.include?(defined_in(rt, name))
  end
  [["args", Vyr::Args, walked_methods(args, plain)],
   ["args.inputs", Vyr::Inputs, walked_methods(inputs, plain)],
   ["args.inputs.keyboard", Vyr::Keyboard, walked_methods(inputs.keyboard, plain)],
   ["args.inputs.keyboard.key_down", Vyr::KeyboardKeys, walked_methods(inputs.keyboard.key_down, plain)],
   ["args.inputs.mouse", Vyr::Mouse, walked_methods(inputs.mouse, plain)],
   ["args.inputs.controller_one", Vyr::Controller, walked_methods(inputs.controller_one, plain)],
   ["args.inputs.controller_one.key_down", Vyr::Controller::Keys, walked_methods(inputs.controller_one.key_down, plain)],
   ["args.inputs.finger_one", Vyr::FingerTouch, walked_methods(finger, plain)],
   ["args.outputs", Vyr::Outputs, walked_methods(args.outputs, plain)],
   ["args.geometry", Geometry, walked_methods(args.geometry, Module.new)],
   ["args.easing", Vyr::Easing, walked_methods(args.easing, Module.new)],
   ["args.layout", Vyr::Layout, walked_methods(args.layout, plain)],
   ["args.fn", Vyr::Fn, walked_methods(args.fn, Class.new)],
   ["args.grid", Vyr::Grid, walked_methods(args.grid, plain)],
   ["args.pixel_array(name)", Vyr::PixelArray, walked_methods(args.pixel_array(:minimap), plain)],
   ["args.inputs.mouse.click", Vyr::MousePoint, walked_methods(Vyr::MousePoint.new(10, 20), plain)],
   ["args.state", Vyr::OpenEntity, walked_methods(args.state, plain)],
   ["args.outputs.sprites", Vyr::Outputs, walked_methods(args.outputs.sprites, [])],
   ["args.outputs.primitives", Vyr::Outputs, walked_methods(args.outputs.primitives, [])],
   ["args.state.new_entity_strict", Vyr::StrictEntity, walked_methods(args.state.new_entity_strict(:docs_walked), plain)],
   ["args.wizards", Vyr::Wizards, walked_methods(args.wizards, plain)],
   ["args.recording", Vyr::Recording, walked_methods(Vyr::Recording.new(rt), plain)],
   ["$replay", Vyr::Replay, walked_methods(Vyr::Replay, Class.new)],
   ["$vyr.tests", Vyr::Tests, walked_methods(Vyr::Tests.new, plain)],
   ["TICK", Vyr::TickShorthands, walked_methods(Object.new.extend(Vyr::TickShorthands), plain)],
   ["args.cvars[name]", Vyr::Cvar, walked_methods(Vyr::Cvar.new("game_metadata.version", "", :string), plain)],
   ["assert", Vyr::Assert, walked_methods(test_assert, plain)],
   ["$vyr.console", Vyr::Console, console_methods(rt.console)],
   ["$vyr", Vyr::Runtime, runtime]]
end

KEY_NAME_TOPICS = { Vyr::KeyboardKeys => Vyr::KeyboardKeys::KEY_ORDER, Vyr::Controller::Keys => Vyr::Controller::Keys::LABELS }

# The names of one object that have no entry.
def undocumented(klass, names)
  names.reject do |name|
    reader = name.end_with?("=") && name != "[]=" ? name[0..-2] : name
    keys = KEY_NAME_TOPICS[klass]
    klass.respond_to?("docs_#{reader}") ||
      (keys && keys.include?(reader.to_sym) && klass.docs_key_names.include?("~#{reader}~")) ||
      ReferenceDocs.name_topics(klass).any? { |topic| klass.send(topic).include?("- ~#{reader}~: ") }
  end
end

assert 'every method a game calls on the objects it is handed has a docs entry' do
  rt = fake_runtime
  missing = []
  walked = 0
  walked_objects(rt).each do |path, klass, names|
    walked += names.length
    assert_true $docs_classes.any? { |k| k.equal?(klass) }, "#{klass} is documented"
    undocumented(klass, names).each { |name| missing << "#{path}.#{name}" }
  end
  $docs_walked = walked
  assert_true walked > 800, "#{walked} methods walked"
  assert_equal [], missing, "#{missing.length} of #{walked} methods have no docs entry"
end

assert 'an entry says what the method does in a line and shows it in use' do
  rt = fake_runtime
  walked_objects(rt).each do |path, klass, names|
    names.each do |name|
      reader = name.end_with?("=") && name != "[]=" ? name[0..-2] : name
      topic = "docs_#{reader}"
      next unless klass.respond_to?(topic)
      text = klass.send(topic).to_s
      assert_true text.start_with?("* DOCS: ~"), "#{path}.#{reader} starts with its heading"
      assert_true text.include?("#+begin_src\n") && text.include?("#+end_src"), "#{path}.#{reader} shows an example"
    end
  end
end

assert 'docs_search and the exported manual find methods the manual once left out' do
  rt = fake_runtime
  ["left_right", "save_state", "deserialize_state", "find_intersect_rect", "background_color", "equal!"].each do |name|
    results = Kernel.__docs_search_results__(name)
    assert_true results.any? { |r| r.include?(name) }, "docs_search #{name}"
  end
  Kernel.export_docs!
  html = $fake_root["docs/docs.html"]
  ["<code>args.inputs.left_right</code></h1>", "<code>args.geometry.find_intersect_rect</code></h1>",
   "<code>args.outputs.background_color</code></h1>", "<code>$vyr.save_state</code></h1>",
   "<code>assert.equal!</code></h1>", "<code>Key Names</code></h1>", "<li><code>shift</code>: either Shift</li>",
   "<code>Collision Searches</code></h1>", "<code>size_enum</code>: the text is 22 + 2 x size_enum pixels high",
   "def test_score_starts_at_zero args, assert", "--test tests/tests.rb"].each do |text|
    assert_true html.include?(text), "the exported manual holds #{text}"
  end
end

# The math and geometry modules are reached by name, not handed over: every module the geometry
# component defines (read from its files, Vyr::RUNTIME_FILES) has an entry for each function a game calls on it,
# on the module itself or on the documented module of the same last name (Vyr::Geometry's
# functions are args.geometry's, documented on Geometry).
def geometry_component_modules
  names = []
  Vyr::RUNTIME_FILES.each do |file|
    next unless file.start_with?("tessar/geometry/") && !file.end_with?("_docs.rb")
    outer = nil
    File.read(File.join(File.dirname(__FILE__), "../../..", file)).split("\n").each do |line|
      words = line.strip.split(" ")
      next unless words[0] == "module"
      name = words[1]
      if line.start_with?("module ")
        outer = name
        names << name
      else
        names << "#{outer}::#{name}"
        names.delete(outer)
      end
    end
  end
  names.uniq.map { |n| n.split("::").inject(Object) { |m, c| m.const_get(c) } }
end

def module_functions(mod)
  (mod.singleton_methods - Module.new.singleton_methods).map(&:to_s).reject do |name|
    (name.start_with?("__") && name.end_with?("__")) || name.start_with?("docs_") ||
      Docs.instance_methods.map(&:to_s).include?(name)
  end
end

assert 'every function of the math and geometry modules has a docs entry' do
  fake_runtime
  TestHooks.bind_matrix
  modules = geometry_component_modules
  assert_true modules.any? { |m| m.equal?(MatrixFunctions) }, "MatrixFunctions is one of them"
  missing = []
  modules.each do |mod|
    short = mod.name.split("::").last
    face = Object.const_defined?(short) ? Object.const_get(short) : mod
    module_functions(mod).each do |name|
      documented = [mod, face].any? { |m| m.respond_to?("docs_#{name}") }
      missing << "#{mod.name}.#{name}" unless documented
    end
  end
  assert_equal [], missing, "#{missing.length} functions have no docs entry"
end

# Ruby's own classes, as the runtime extends them, are reached from every value a game holds:
# every public method the runtime library defines on one (found by where it is defined: a file
# under tessar/) has a docs entry on the class that documents it, by these rules:
# - methods of the runtime's modules a class includes count as the class's (an Array's primitive
#   conversions), unless a documented module of the same last name has the entry (a Hash's
#   inside_rect? is args.geometry's);
# - on the class itself, or where Ruby's classes share it: Integer's and Float's on Numeric,
#   Object's and Kernel's on Kernel (Object's own singleton would hand every class the topics),
#   Class's on Kernel too, Enumerable's on Array, FalseClass's on NilClass;
# - a class's own class methods (Numeric.clamp, Hash.pretty_format, Object.attr_sprite) by the
#   entry of that name, which shows the method the class method stands behind;
# - not __names__ nor names that begin with __, the runtime's own;
# - not deprecated names, those defined in a *deprecated.rb file;
# - not the manual's own methods (docs, docs_search, the docs_ topics);
# - a writer name= is covered by the entry of name;
# - not a name Ruby itself gives the class, which the runtime redefines with Ruby's meaning
#   (RUBY_OWN below), and not the helpers the runtime's own reports and conversions call
#   (RUNTIME_OWN below): neither is a method a game is meant to call for itself;
# - names listed in a topic of names (a Hash's attributes, the log colours) by their line.
CORE_CLASSES = [Object, Kernel, Class, Array, Enumerable, Hash, String, Symbol, Numeric, Integer, Float, NilClass,
                FalseClass].freeze
DOCUMENTED_ON = { Object => Kernel, Class => Kernel, Integer => Numeric, Float => Numeric, Enumerable => Array,
                  FalseClass => NilClass }.freeze

# Ruby's names, redefined to mean what Ruby's manual says (map and reject as index loops, merge
# accepting entities, inspect and to_s with a fallback for objects that cannot print).
RUBY_OWN = { Object => ["inspect", "to_s", "require", "method_missing", "global_variables", "attr_accessor"],
             Class => ["to_s"],
             Kernel => ["puts"], Array => ["map", "reject", "+", "sample", "product"],
             Enumerable => ["sum"], Hash => ["merge", "merge!", "method_missing", "to_hash"],
             Integer => ["round", "zero?", "even?", "odd?", "fdiv", "nan?"], Float => ["round", "nan?"],
             Numeric => ["zero?"] }.freeze

# Helpers the runtime's error reports, primitive conversions and nil handling call on any value:
# public because they are called across objects, not for a game to call.
RUNTIME_OWN = { Object => ["raise_immediately", "raise_method_missing_better_error", "raise_with_caller",
                           "raise_error_with_kind_of_okay_message", "better_class_hierarchy_information",
                           "better_instance_information", "method_missing_core", "autocomplete_methods",
                           "metadata_object_id", "primitive_marker"],
                # Arithmetic on a Hash is a primitive where a number was meant: these only refuse.
                Hash => ["primitive_marker", "+", "-", "*", "/"],
                # What the output collections call to mark and add what a game appends.
                Vyr::Primitive::ConversionCapabilities => ["mark_assert!", "outputs_resolved?", "outputs_mark!",
                                                           "outputs_resolve_collection", "outputs_add_dwim",
                                                           "mark_as_primitive!", "mark_as_common!"],
                # String.wrapped_lines's own steps.
                String => ["wrap_words", "wrapped_lines_recur"],
                Kernel => ["const_defined?"],
                # The nil-property guard of args.state's chains (nil and false share its module).
                NilClassFalseClass => ["assign_method_missing", "unassign_method_missing", "unassign_method_missing_and_raise",
                             "feels_like_a_hash?", "feels_like_an_array?"] }.freeze

def runtime_defined(klass)
  klass.instance_methods(false).map(&:to_s).select do |name|
    location = klass.instance_method(name).source_location rescue nil
    file = location ? location[0].to_s : ""
    file.include?("tessar/") && !file.end_with?("deprecated.rb")
  end
end

# The runtime's modules a class includes, with the documented module that covers each, if any.
def runtime_mixins(klass)
  klass.ancestors.select { |m| m.class == Module && !m.equal?(klass) && !CORE_CLASSES.include?(m) }.select do |m|
    !runtime_defined(m).empty?
  end
end

def core_methods(klass, mod = klass)
  manual = Docs.instance_methods.map(&:to_s)
  own = (RUBY_OWN[mod] || []) + (RUNTIME_OWN[mod] || [])
  runtime_defined(mod).reject do |name|
    name.start_with?("__") || name.start_with?("docs_") || manual.include?(name) || own.include?(name)
  end
end

# The class methods the runtime defines on a class itself: Object's reach every class, so a
# class other than Object answers for those of its own alone.
def core_class_methods(klass)
  manual = Docs.instance_methods.map(&:to_s)
  own = (RUBY_OWN[klass] || []) + (RUNTIME_OWN[klass] || [])
  inherited = klass.equal?(Object) || klass.class != Class ? [] : Object.singleton_methods.map(&:to_s)
  klass.singleton_methods.map(&:to_s).select do |name|
    location = klass.method(name).source_location rescue nil
    file = location ? location[0].to_s : ""
    file.start_with?("tessar/") && !file.end_with?("deprecated.rb") && !file.end_with?("_docs.rb")
  end.reject do |name|
    inherited.include?(name) || name.start_with?("__") || name.start_with?("docs_") || manual.include?(name) ||
      own.include?(name)
  end
end

# The topics of names: each lists names by their line "- ~name~: ...".
def listed_in_name_topics(klass, name)
  topics = ReferenceDocs.name_topics(klass)
  topics.any? { |topic| klass.send(topic).include?("- ~#{name}~: ") }
end

def core_undocumented
  fake_runtime
  missing = []
  walked = 0
  CORE_CLASSES.each do |klass|
    face = DOCUMENTED_ON[klass] || klass
    ([klass] + runtime_mixins(klass)).each do |mod|
      short = mod.name.to_s.split("::").last
      other = mod.equal?(klass) || !Object.const_defined?(short) ? nil : Object.const_get(short)
      core_methods(klass, mod).each do |name|
        walked += 1
        reader = name.end_with?("=") && name != "[]=" ? name[0..-2] : name
        next if other && $docs_classes.any? { |k| k.equal?(other) } && other.respond_to?("docs_#{reader}")
        next if face.respond_to?("docs_#{reader}") || listed_in_name_topics(face, reader)
        missing << "#{klass}(#{mod})##{name}"
      end
    end
  end
  CORE_CLASSES.each do |klass|
    face = DOCUMENTED_ON[klass] || klass
    core_class_methods(klass).each do |name|
      walked += 1
      reader = name.end_with?("=") ? name[0..-2] : name
      next if face.respond_to?("docs_#{reader}") || listed_in_name_topics(face, reader)
      missing << "#{klass}.#{name}"
    end
  end
  [missing, walked]
end

assert 'every method the runtime adds to Ruby\'s own classes has a docs entry' do
  missing, walked = core_undocumented
  assert_true walked > 300, "#{walked} methods walked"
  assert_equal [], missing, "#{missing.length} of #{walked} methods have no docs entry"
end

# The kinds a marked Array takes on (Vyr::Primitive's modules: Point, Rect, Solid, Label, Sprite,
# Line, Color and the rest, which ~solid~, ~mark_as_sprite!~ ... extend it with) are an Array's
# methods: each has an Array entry or a line in an Array topic of names. Not deprecated modules
# (*Deprecated), nor ConversionCapabilities, which every Array includes and the rule above walks.
def primitive_kinds
  Vyr::Primitive.constants.map { |c| Vyr::Primitive.const_get(c) }.select do |m|
    m.class == Module && !m.name.to_s.end_with?("Deprecated") && !m.equal?(Vyr::Primitive::ConversionCapabilities)
  end
end

assert 'every method a marked Array takes on has a docs entry' do
  fake_runtime
  kinds = primitive_kinds
  ["Point", "Rect", "Solid", "Label", "Sprite", "Line", "Color"].each do |name|
    assert_true kinds.any? { |m| m.name == "Vyr::Primitive::#{name}" }, "Vyr::Primitive::#{name} is walked"
  end
  missing = []
  walked = 0
  kinds.each do |kind|
    core_methods(Array, kind).each do |name|
      walked += 1
      reader = name.end_with?("=") && name != "[]=" ? name[0..-2] : name
      next if Array.respond_to?("docs_#{reader}") || listed_in_name_topics(Array, reader)
      missing << "#{kind.name}##{name}"
    end
  end
  assert_true walked > 100, "#{walked} methods walked"
  assert_equal [], missing, "#{missing.length} of #{walked} methods have no docs entry"
end

assert 'an entry of a Ruby class says what the method does and shows it in use' do
  fake_runtime
  CORE_CLASSES.each do |klass|
    face = DOCUMENTED_ON[klass] || klass
    core_methods(klass).each do |name|
      reader = name.end_with?("=") && name != "[]=" ? name[0..-2] : name
      next unless face.respond_to?("docs_#{reader}")
      text = face.send("docs_#{reader}").to_s
      assert_true text.start_with?("* DOCS: ~"), "#{klass}##{reader} starts with its heading"
      assert_true text.include?("#+begin_src\n") && text.include?("#+end_src"), "#{klass}##{reader} shows an example"
    end
  end
end

# A Vyr:: module or class with functions of its own (defined under tessar/) is either
# documented or named "Vyr::Name." nowhere in the manual nor the README: once an author is
# told to call it, it needs its entries.
assert 'the runtime\'s undocumented modules are named in neither the manual nor the README' do
  fake_runtime
  texts = [File.read(File.join(File.dirname(__FILE__), "../../../README.md"))]
  $docs_classes.each do |klass|
    DocsOrganizer.find_methods_with_docs(klass).each { |topic| texts << klass.send(topic).to_s }
  end
  walked = []
  named = []
  Vyr.constants.sort.each do |c|
    mod = Vyr.const_get(c)
    next unless mod.is_a?(Module) && !$docs_classes.any? { |k| k.equal?(mod) }
    own = module_functions(mod).select do |name|
      location = mod.method(name).source_location rescue nil
      location && location[0].to_s.start_with?("tessar/")
    end
    next if own.empty?
    walked << mod.name
    named << mod.name if texts.any? { |text| text.include?("#{mod.name}.") }
  end
  ["Vyr::Log", "Vyr::Help", "Vyr::Entity", "Vyr::Trace", "Vyr::Sound"].each do |name|
    assert_true walked.include?(name), "#{name} is walked"
  end
  assert_equal [], named, "#{named.length} of #{walked.length} undocumented modules are named in the manual or the README"
end
