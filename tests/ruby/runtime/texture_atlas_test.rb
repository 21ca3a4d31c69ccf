# The runtime's walk of the sprites directory that groups a sprite file with its larger
# variants (hero.png, hero@200.png ...) for the engine's texture atlas map.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

# A runtime whose file listing and stat answer from a list of file paths (indexed once, so a
# listing of thousands of files costs the walk, not the fake).
def atlas_runtime(files, argv = "/opt/tessaroven mygame")
  children = {}
  kinds = {}
  files.each do |f|
    kinds[f] = :regular
    parts = f.split("/")
    (1...parts.length).each do |n|
      parent = parts[0, n].join("/")
      (children[parent] ||= {})[parts[n]] = true
      kinds[parent] = :directory if n > 1
    end
  end
  rt = fake_runtime(argv)
  ffi = rt.ffi_file
  ffi.define_singleton_method(:list) { |dir| children[dir] ? children[dir].keys : [] }
  ffi.define_singleton_method(:stat) { |path| kinds[path] && { path: path, file_type: kinds[path] } }
  rt
end

def textures(entry)
  [100, 125, 150, 200, 250, 300, 400].map { |n| [entry[:"texture_#{n}"], entry[:"texture_#{n}_scale_enum"]] }
end

assert 'a plain file and its @200 variant: 200 and 400 use the variant, the rest the plain file' do
  rt = atlas_runtime(["sprites/hero.png", "sprites/hero@200.png", "sprites/lone.png", "sprites/solo@200.png"])
  atlas = rt.get_texture_atlas("sprites")
  assert_equal ["sprites/hero.png"], atlas.keys
  plain = ["sprites/hero.png", 100]
  double = ["sprites/hero@200.png", 200]
  assert_equal [plain, plain, plain, double, plain, plain, double], textures(atlas["sprites/hero.png"])
end

assert 'variants in other directories never group; other extensions in the same one do' do
  rt = atlas_runtime(["sprites/a/hero.png", "sprites/b/hero@150.png", "sprites/a/tree.png", "sprites/a/tree@300.jpg"])
  atlas = rt.get_texture_atlas("/sprites/")
  assert_equal ["sprites/a/tree.png"], atlas.keys
  assert_equal ["sprites/a/tree@300.jpg", 300], textures(atlas["sprites/a/tree.png"])[5]
end

assert 'only the atlas scale suffixes group: a file named by any other @ suffix draws itself' do
  odd = ["sprites/hero@2x.png", "sprites/hero@2.png", "sprites/hero@100.png", "sprites/hero@0200.png",
         "sprites/hero@.png", "sprites/hero@200x.png"]
  [odd.reverse, odd].each do |others|
    rt = atlas_runtime(others + ["sprites/hero.png", "sprites/hero@200.png"])
    atlas = rt.get_texture_atlas("sprites")
    assert_equal ["sprites/hero.png"], atlas.keys, "none of #{others} gets an entry"
    plain = ["sprites/hero.png", 100]
    double = ["sprites/hero@200.png", 200]
    assert_equal [plain, plain, plain, double, plain, plain, double], textures(atlas["sprites/hero.png"])
  end
  rt = atlas_runtime(["sprites/two@2x.png", "sprites/two.png"])
  assert_equal({}, rt.get_texture_atlas("sprites"), "two@2x.png draws itself, two.png too")
end

assert 'file records split names at dots and at signs' do
  rt = atlas_runtime([])
  cases = {
    "sprites/d/hero@200.png" => ["d/hero@200.png", "sprites/d", "hero@200", "hero", 200, "png"],
    "sprites/.hidden" => [".hidden", "sprites", ".hidden", ".hidden", 100, ""],
    "sprites/a.b.png" => ["a.b.png", "sprites", "a.b", "a.b", 100, "png"],
    "sprites/x@0200.png" => ["x@0200.png", "sprites", "x@0200", "x@0200", 100, "png"],
    "sprites/x@2x.png" => ["x@2x.png", "sprites", "x@2x", "x@2x", 100, "png"],
    "sprites/x@100.png" => ["x@100.png", "sprites", "x@100", "x@100", 100, "png"],
    "sprites/x@400.png" => ["x@400.png", "sprites", "x@400", "x", 400, "png"],
    "sprites/a@b@c.png" => ["a@b@c.png", "sprites", "a@b@c", nil, nil, "png"]
  }
  cases.each do |path, expected|
    r = rt.__get_texture_atlas_entry__("sprites", { path: path })
    assert_equal expected, [r[:path], r[:dirname], r[:basename], r[:atlas_basename], r[:atlas_scale_enum],
                            r[:extension]], path
  end
end

assert 'odd directory names walk sprites; the debug option prints the walk' do
  [nil, "", " . ", "./", "../x"].each do |dir|
    rt = atlas_runtime(["sprites/hero.png", "sprites/hero@125.png"])
    assert_equal ["sprites/hero.png"], rt.get_texture_atlas(dir).keys, dir.inspect
  end
  rt = atlas_runtime([], "/opt/tessaroven mygame --debug_texture_atlases")
  rt.get_texture_atlas("art")
  assert_true log_texts.any? { |t| t.include?("* DETERMINING TEXTURE ATLASES - Search Directory: art") }
end

assert 'only picture files group: a companion data file never stands in for the plain file' do
  plain = ["sprites/hero.png", 100]
  double = ["sprites/hero@200.png", 200]
  rt = atlas_runtime(["sprites/hero.json", "sprites/hero.png", "sprites/hero@200.png"])
  atlas = rt.get_texture_atlas("sprites")
  assert_equal ["sprites/hero.png"], atlas.keys
  assert_equal [plain, plain, plain, double, plain, plain, double], textures(atlas["sprites/hero.png"])
  rt = atlas_runtime(["sprites/hero.json", "sprites/hero.png", "sprites/hero.txt", "sprites/hero@200.aseprite"])
  assert_equal({}, rt.get_texture_atlas("sprites"))
end

assert 'picture extensions are matched in any letter case' do
  rt = atlas_runtime(["sprites/Hero.PNG", "sprites/Hero@150.JpEg", "sprites/tile.TGA", "sprites/tile@300.Gif"])
  atlas = rt.get_texture_atlas("sprites")
  assert_equal ["sprites/Hero.PNG", "sprites/tile.TGA"], atlas.keys
  assert_equal ["sprites/Hero@150.JpEg", 150], textures(atlas["sprites/Hero.PNG"])[2]
  assert_equal ["sprites/tile@300.Gif", 300], textures(atlas["sprites/tile.TGA"])[5]
end

def mixed_sprite_files(count)
  files = []
  i = 0
  while files.length < count
    dir = "sprites/d#{i % 10}"
    files << "#{dir}/s#{i}.png"
    files << "#{dir}/s#{i}@200.png" if i % 2 == 0
    files << "#{dir}/s#{i}.json" if i % 3 == 0
    i += 1
  end
  files
end

# A record of the walk that counts how often it is read.
class CountedRecord
  def initialize(record)
    @record = record
  end

  def [](key)
    $record_reads += 1
    @record[key]
  end
end

# The atlas of the files and how many times the walk read its records of them.
def counted_walk(files)
  rt = atlas_runtime(files)
  make_record = rt.method(:__get_texture_atlas_entry__)
  rt.define_singleton_method(:__get_texture_atlas_entry__) do |dir, file|
    CountedRecord.new(make_record.call(dir, file))
  end
  $record_reads = 0
  atlas = rt.get_texture_atlas("sprites")
  [atlas, $record_reads]
end

# Grouping by scanning every record for each one read the records about 8,000 times each; read
# once per group, the reads grow with the files.
assert 'a walk of 8,000 files, groups and singles mixed, reads its records in proportion to the files' do
  small_files = mixed_sprite_files(1_000)
  files = mixed_sprite_files(8_000)
  small_reads = counted_walk(small_files)[1]
  atlas, reads = counted_walk(files)
  assert_equal files.count { |f| f.end_with?("@200.png") }, atlas.length
  assert_equal ["sprites/d8/s8@200.png", 200], textures(atlas["sprites/d8/s8.png"])[6]
  assert_true reads * small_files.length <= small_reads * files.length * 11 / 10,
              "#{small_reads} reads for #{small_files.length} files, #{reads} for #{files.length}"
end

# 1,500 folders nested in one another: the walk recursed once a folder and raised "stack level
# too deep", on standard output alone, and no sprite of the game got its variants. The walk
# goes as deep as a sprite's path may reach (64 parts, 1,024 bytes), the rest is named in the
# log, and the files within reach still group.
assert 'folders nested past what a path can name are skipped, named in the log, and the rest groups' do
  deep = "sprites/" + (["a"] * 1500).join("/") + "/x.png"
  long = "sprites/" + "n" * 1100 + "/y.png"
  at_limit = "sprites/" + (["b"] * 62).join("/") + "/z.png" # 64 parts
  rt = atlas_runtime([deep, long, at_limit, "sprites/hero.png", "sprites/hero@200.png",
                      at_limit.sub("z.png", "z@150.png")])
  $fake_log.clear
  atlas = rt.get_texture_atlas("sprites")
  assert_equal ["sprites/hero.png", at_limit].sort, atlas.keys.sort
  warnings = log_texts.select { |t| t.include?("the walk skipped") }
  assert_equal 1, warnings.length, log_texts.inspect
  assert_true warnings[0].include?("sprites/a/a/a"), warnings[0]
  assert_true warnings[0].include?("and 1 more"), warnings[0]
  assert_true warnings[0].bytesize < 600, "the log names a path by its start"
end

assert 'the walk stops after a bounded number of entries and says so' do
  rt = atlas_runtime(["sprites/hero.png", "sprites/hero@200.png"])
  entries = Array.new(Vyr::Runtime::TextureAtlas::WALK_MAX_ENTRIES + 5) { |i| "f#{i}.txt" }
  listed = 0
  rt.ffi_file.define_singleton_method(:list) { |dir| dir == "sprites" ? ["hero.png", "hero@200.png"] + entries : [] }
  rt.ffi_file.define_singleton_method(:stat) { |path| listed += 1; { path: path, file_type: :regular } }
  $fake_log.clear
  atlas = rt.get_texture_atlas("sprites")
  assert_equal ["sprites/hero.png"], atlas.keys
  assert_equal Vyr::Runtime::TextureAtlas::WALK_MAX_ENTRIES, listed
  assert_equal 1, log_texts.count { |t| t.include?("the walk stopped after") }, log_texts.inspect
end
