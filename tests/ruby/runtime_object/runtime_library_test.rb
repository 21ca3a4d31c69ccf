# The runtime library loads in its fixed order and the interpreter is configured as games expect.

assert 'the interpreter has UTF-8 strings, full doubles and 64-bit integers' do
  assert_equal 1, "é".length
  assert_equal 0.30000000000000004, 0.1 + 0.2
  assert_equal 9_223_372_036_854_775_807, (2**62 - 1) * 2 + 1
  assert_true (2**40).is_a?(Integer)
end

assert 'the runtime library loads component by component, the files of each in name order' do
  files = TestHooks.runtime_files
  assert_equal files.uniq, files
  assert_equal 'tessar/docs/docs.rb', files.first
  groups = []
  files.each do |f|
    parts = f.split('/')
    assert_equal 3, parts.size, f
    groups << [parts[1], []] if groups.empty? || groups.last[0] != parts[1]
    groups.last[1] << parts[2]
  end
  names = groups.map { |g| g[0] }
  assert_equal names.uniq, names
  groups.each { |name, list| assert_equal list.sort, list, name }
  assert_equal 'runtime_object', names.last
end

assert 'VYRCvar names the cvar class and keeps what it was given' do
  assert_equal Vyr::Cvar, VYRCvar
  c = VYRCvar.new('log.level', 'the level', 'int')
  assert_equal ['log.level', 'the level', 'int'], [c.name, c.description, c.type]
end

assert 'numbers read from text are correctly rounded and keep the usual forms' do
  assert_equal 0.30000000000000004, "0.30000000000000004".to_f
  assert_equal [0.0, 1.0, 0.0, -0.5, 1500.0], ["0x1A", "1e", "inf", "-.5", "1.5e3xyz"].map(&:to_f)
end

assert 'send and engine calls hand method_missing the real arguments' do
  klass = Class.new do
    def method_missing(name, *args)
      [name, args]
    end
  end
  x = klass.new
  assert_equal [:foo=, [1]], x.send(:foo=, 1)
  assert_equal [:bar, [1, 2]], x.send(:bar, 1, 2)
  assert_equal [:baz, [3]], x.baz(3)
end

assert 'a collection while send packs the arguments for method_missing loses none of them' do
  klass = Class.new do
    attr_reader :got

    def method_missing(_name, *args)
      @got = args
    end
  end
  x = klass.new
  lost = 0
  ratio = GC.interval_ratio
  GC.interval_ratio = 20 # a collection every few objects: one lands inside the packing
  begin
    20_000.times do |i|
      v = "v#{i}"
      x.send(:anything, v, i)
      lost += 1 unless x.got[0].equal?(v) && x.got[1] == i
    end
  ensure
    GC.interval_ratio = ratio
  end
  assert_equal 0, lost
end

assert 'calls with many keyword-style arguments pass them all as one Hash' do
  def __takes_hash(h)
    h
  end
  pairs = __takes_hash(a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8, i: 9, j: 10, k: 11, l: 12, m: 13,
                       n: 14, o: 15, p: 16, q: 17)
  assert_equal 17, pairs.size
  assert_equal 17, pairs[:q]
  list = []
  list.push(x: 1, y: 2)
  assert_equal [{ x: 1, y: 2 }], list
  list.push(1, a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8, i: 9, j: 10, k: 11, l: 12, m: 13, n: 14, o: 15)
  assert_equal 15, list.last.size
end

assert 'the runtime knows its own files in the order the build compiled them' do
  assert_equal TestHooks.runtime_files, Vyr::RUNTIME_FILES
  assert_true Vyr::RUNTIME_FILES.frozen?
  assert_include Vyr::RUNTIME_FILES, 'tessar/runtime/hotload.rb'
end
