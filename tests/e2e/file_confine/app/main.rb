# Sends a table of write paths through FFI::File, asks for two native extensions, writes the
# answers to answers.txt under the game directory text and quits.
def tick args
  return unless Kernel.tick_count == 1
  file = $vyr.ffi_file
  misc = $vyr.ffi_misc
  paths = ["a/b/c.txt", "", "/tmp/tessaroven-e2e-escape.txt", "../x.txt", "a/../../y.txt", "a\\b.txt", "a/.."]
  answers = paths.map { |p| "#{p.inspect} #{file.write(p, 'x').inspect}" }
  answers << "dlopen ../x #{misc.vyr_dlopen('../x').inspect}"
  answers << "dlopen ext.so #{misc.vyr_dlopen('ext.so').inspect}"
  answers << "ext answer #{$native_ext_answer.inspect}"
  file.write("answers.txt", answers.join("\n"))
  class << $vyr
    def quit_requested?
      true
    end
  end
end
