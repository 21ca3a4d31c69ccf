# The manual covers what a game calls: every public method of the objects a game is handed
# has a docs entry, found by the topic's name and by docs_search. Which methods a game calls is
# decided by these rules, not by a list:
# - the object's public methods beyond those every object has (every module, for a module;
#   every class, for a class);
# - not __names__, the runtime's own;
# - not deprecated names, those defined in a *deprecated.rb file;
# - not the manual's own methods on a documented module (docs, docs_search, the docs_ topics);
# - a writer name= is covered by the entry of name;
# - key names (the keyboard's and a controller's) by their line in the topic of key names;
# - of the runtime object, the services: what its service files define, less the names the
#   engine calls itself (src/script/bridge_methods.cpp lists them).
eval(File.read(File.join(File.dirname(__FILE__), "runtime_fakes.rb")))
# The methods the engine binds in C are part of what a game calls.
TestHooks.bind_geometry
TestHooks.bind_fn

RUNTIME_SERVICE_FILES = ["services.rb", "services_files.rb", "services_process.rb", "services_window.rb", "http.rb",
                         "parse.rb", "save_state.rb", "reset.rb"].map { |f| "tessar/runtime/#{f}" }.freeze

def engine_calls
  text = File.read(File.join(File.dirname(__FILE__), "../../src/script/bridge_methods.cpp"))
  text.split("\"").each_slice(2).map { |pair| pair[1] }.compact
end

def defined_in(object, name)
  location = object.method(name).source_location
  location ? location[0].to_s : ""
rescue NameError
  ""
end

# The manual's own methods on a documented module (docs, docs_search, its topics) are left out.
def walked_methods(object, everyone)
  manual = Docs.instance_methods.map(&:to_s)
  (object.public_methods - everyone.public_methods).map(&:to_s).reject do |name|
    (name.start_with?("__") && name.end_with?("__")) || defined_in(object, name).end_with?("deprecated.rb") ||
      name.start_with?("docs_") || manual.include?(name)
  end
end

# What each object calls its methods, with the class whose topics document them.
def walked_objects(rt)
  args = rt.args
  inputs = args.inputs
  finger = Vyr::FingerTouch.new
  test_assert = Vyr::Assert.new
  plain = Object.new
  engine = engine_calls
  services = walked_methods(rt, plain).select { |n| RUNTIME_SERVICE_FILES.include?(defined_in(rt, n)) } - engine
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
   ["assert", Vyr::Assert, walked_methods(test_assert, plain)],
   ["$vyr", Vyr::Runtime, services]]
end

KEY_NAME_TOPICS = { Vyr::KeyboardKeys => Vyr::KeyboardKeys::KEY_ORDER, Vyr::Controller::Keys => Vyr::Controller::Keys::LABELS }

# The names of one object that have no entry.
def undocumented(klass, names)
  names.reject do |name|
    reader = name.end_with?("=") && name != "[]=" ? name[0..-2] : name
    keys = KEY_NAME_TOPICS[klass]
    klass.respond_to?("docs_#{reader}") ||
      (keys && keys.include?(reader.to_sym) && klass.docs_key_names.include?("~#{reader}~"))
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
    File.read(File.join(File.dirname(__FILE__), "../..", file)).split("\n").each do |line|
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
