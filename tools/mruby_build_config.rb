# mruby_build_config.rb - how the engine's embedded interpreter is built: the library, the
# compiler and mrbc, with exactly the gems the runtime library relies on. The defines come
# from tools/mruby-defines.txt, which CMake reads too, so both sides agree on mrb_value.
DEFINES = File.readlines(File.join(__dir__, 'mruby-defines.txt')).map(&:strip).reject(&:empty?)

GEMS = %w[metaprog io pack sprintf print math time struct compar-ext enum-ext string-ext
          numeric-ext array-ext hash-ext range-ext proc-ext symbol-ext random object-ext
          objectspace fiber enumerator enum-lazy toplevel-ext kernel-ext class-ext eval
          enum-chain exit method sleep]

MRuby::Build.new do |conf|
  conf.toolchain :gcc
  conf.cc.defines += DEFINES
  conf.cc.flags = %w[-O2 -g -fPIC -fno-omit-frame-pointer]
  conf.linker.flags = []
  conf.gem core: 'mruby-compiler'
  conf.gem core: 'mruby-bin-mrbc'
  GEMS.each { |g| conf.gem core: "mruby-#{g}" }
end
