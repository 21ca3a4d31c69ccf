# texture_atlas_bench.rb - times the runtime's walk of a sprites directory of 5,000 files
# (pairs with variants, singles and companion data files) in the script runner, with the
# listing answered from memory. Run by hand from the repository root:
#   build/tests/ruby_runner tests/ruby/assert.rb bench/texture_atlas_bench.rb
eval(File.read("tests/ruby/runtime_fakes.rb"))

def bench_files(count)
  files = []
  i = 0
  while files.length < count
    dir = "sprites/d#{i % 10}"
    case i % 4
    when 0 then files << "#{dir}/s#{i}.png" << "#{dir}/s#{i}@200.png"
    when 1 then files << "#{dir}/s#{i}.png"
    when 2 then files << "#{dir}/s#{i}.png" << "#{dir}/s#{i}.json" << "#{dir}/s#{i}@150.png"
    else files << "#{dir}/s#{i}.png"
    end
    i += 1
  end
  files.first(count)
end

def bench_runtime(files)
  children = {}
  kinds = {}
  files.each do |f|
    kinds[f] = :regular
    parts = f.split("/")
    (1...parts.length).each do |n|
      parent = parts[0, n].join("/")
      child = parts[n]
      (children[parent] ||= {})[child] = true
      kinds[parent] = :directory if n > 1
    end
  end
  rt = fake_runtime("/opt/tessaroven mygame")
  ffi = rt.ffi_file
  ffi.define_singleton_method(:list) { |dir| children[dir] && children[dir].keys }
  ffi.define_singleton_method(:stat) { |path| kinds[path] && { path: path, file_type: kinds[path] } }
  rt
end

[1_000, 5_000].each do |count|
  rt = bench_runtime(bench_files(count))
  started = Time.now
  atlas = rt.get_texture_atlas("sprites")
  ms = ((Time.now - started) * 1000).round
  print "texture atlas walk: #{count} files, #{atlas.length} entries, #{ms} ms\n"
end
