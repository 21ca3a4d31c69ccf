# Runs the manual's example of failing HTTP requests, as the manual prints it, once per case
# against the test's server (its port is in port.txt): the example's address is replaced by
# the case's, and what the example leaves in args.state.message is written to result.txt.
def example_code
  text = Vyr::Runtime.docs_http_failures
  text.split("#+begin_src\n")[1].split("#+end_src")[0]
end

def cases
  base = "http://127.0.0.1:#{$vyr.read_file("port.txt").strip}"
  [["ok", "#{base}/scores.json"], ["missing", "#{base}/missing"], ["too_large", "#{base}/endless"],
   ["refused", "http://127.0.0.1:1/"], ["not_http", "ftp://127.0.0.1/scores.json"]]
end

def tick args
  $case_index ||= 0
  $lines ||= []
  name, url = cases[$case_index]
  if $started != name
    $current = eval("lambda { |args| #{example_code.gsub("https://example.com/scores.json", url)} }")
    $started = name
  end
  $current.call(args)
  return unless args.state.message || Kernel.tick_count > 60 * 60
  $lines << "#{name} #{args.state.message}"
  args.state.scores = nil
  args.state.message = nil
  $case_index += 1
  return if $case_index < cases.length
  $vyr.ffi_file.write("result.txt", $lines.join("\n") + "\n")
  $vyr.request_quit
  $case_index = 0
  $lines = []
end
