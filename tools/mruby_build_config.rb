# mruby_build_config.rb - how the engine's embedded interpreter is built: the library, the
# compiler and mrbc, with exactly the gems the runtime library relies on. The defines come
# from tools/mruby-defines.txt, which CMake reads too, so both sides agree on mrb_value.
DEFINES = File.readlines(File.join(__dir__, 'mruby-defines.txt')).map(&:strip).reject(&:empty?)

GEMS = %w[metaprog io pack sprintf print math time struct compar-ext enum-ext string-ext
          numeric-ext array-ext hash-ext range-ext proc-ext symbol-ext random object-ext
          objectspace fiber enumerator enum-lazy toplevel-ext kernel-ext class-ext eval
          enum-chain exit method sleep]

# Profile-guided: tools/setup.sh builds the library instrumented (MRUBY_PGO=generate), runs
# tools/mruby-pgo/train.rb on it, then builds it again from the counters that run left
# (MRUBY_PGO=use). Code the training does not reach is compiled as without a profile, not as
# cold. Without MRUBY_PGO it is a plain build.
PGO = ENV.fetch('MRUBY_PGO', '')
PGO_FLAGS = {
  '' => [],
  'generate' => %w[-fprofile-generate],
  'use' => %w[-fprofile-use -fprofile-partial-training -Wno-missing-profile]
}.freeze

MRuby::Build.new do |conf|
  conf.toolchain :gcc
  # gcc whatever CC says: the profile flags and counters below are gcc's.
  conf.cc.command = 'gcc'
  conf.linker.command = 'gcc'
  conf.cc.defines += DEFINES
  # -O3: the interpreter's dispatch loop and Hash lookups are the simulation step's hot path
  # (about 10% fewer instructions per step than -O2 at 100,000 Hash sprites). No frame
  # pointers: the dispatch loop keeps one more register; profilers unwind the interpreter with
  # its DWARF info (perf record --call-graph dwarf). The library is linked statically, so none
  # of its functions is ever interposed: -fno-semantic-interposition lets the compiler inline
  # the small ones it calls from its own file (the stack check and block index on every call,
  # the Hash read behind every h[:key]), which -fPIC alone forbids.
  conf.cc.flags = %w[-O3 -g -fPIC -fno-semantic-interposition] + PGO_FLAGS.fetch(PGO)
  conf.linker.flags = PGO == 'generate' ? %w[-fprofile-generate] : []
  conf.gem core: 'mruby-compiler'
  conf.gem core: 'mruby-bin-mrbc'
  GEMS.each { |g| conf.gem core: "mruby-#{g}" }
end
