# source_blocks.rb - the code blocks of a manual topic, for the docs tests that run them: each
# block's lines between #+begin_src and #+end_src, with the topic's two-space indent taken off.
# Loaded by those tests with eval(File.read(...)); not a test itself.
def source_blocks(text)
  blocks = []
  current = nil
  text.split("\n").each do |line|
    if line.start_with?("#+begin_src")
      current = []
    elsif line.start_with?("#+end_src")
      blocks << current if current
      current = nil
    elsif current
      current << (line.start_with?("  ") ? line[2..-1] : line)
    end
  end
  blocks
end
