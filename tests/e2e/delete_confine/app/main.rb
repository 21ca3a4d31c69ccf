# Sends a table of paths through FFI::File#delete, writes the answers to answers.txt under
# the game directory text and quits.
def tick args
  return unless Kernel.tick_count == 1
  file = $vyr.ffi_file
  file.write_root("scratch.txt", "x")
  paths = ["tessaroven", "../x", "/tmp/tessaroven-e2e-delete", "logs/../../x", "tessaroven/a", "scratch.txt"]
  answers = paths.map do |p|
    begin
      "#{p} #{file.delete(p).inspect}"
    rescue => e
      "#{p} raised #{e.message}"
    end
  end
  file.write("answers.txt", answers.join("\n"))
  class << $vyr
    def quit_requested?
      true
    end
  end
end
