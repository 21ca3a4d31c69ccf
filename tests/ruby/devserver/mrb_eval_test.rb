# FFI::MRB#eval and #parse and FFI::Compiler#dump_codegen in the real interpreter, and the
# argument checks of FFI::Misc#http_respond.
TestHooks.bind_devtools
MRB = FFI::MRB.new

def captured_stdout
  TestHooks.capture_stdout_begin
  yield
ensure
  return TestHooks.capture_stdout_end
end

assert 'parse of a valid sum is Syntax OK' do
  assert_equal "Syntax OK", MRB.parse("1 + 2")
end

assert 'parse of a lone def is a 3,000-byte report ending in zero bytes' do
  report = MRB.parse("def")
  assert_equal 3000, report.bytesize
  assert_true report.start_with?("line 1:"), report[0, 60].inspect
  text = report.split("\0").first
  assert_true text.end_with?("\n"), text.inspect
  assert_equal "\0" * (3000 - text.bytesize), report[text.bytesize, 3000]
end

assert 'parse reads the text up to its first zero byte' do
  assert_equal "Syntax OK", MRB.parse("1 + 2\0def")
end

assert 'parse reports the first ten errors, one line each, in a 3,000-byte String' do
  report = MRB.parse((1..12).map { |i| "def f#{i}(A); end" }.join("\n"))
  assert_equal 3000, report.bytesize
  lines = report.split("\0").first.split("\n")
  assert_equal 10, lines.size
  assert_equal "line 1:8: formal argument cannot be a constant", lines.first
  assert_equal "line 10:9: formal argument cannot be a constant", lines.last
end

assert 'eval defines a method on the top-level object and answers nil' do
  assert_nil MRB.eval("def __evaluated_here(a) = a * 2")
  assert_equal 42, __evaluated_here(21)
  assert_nil MRB.eval("EVALUATED_CONSTANT = :top")
  assert_equal :top, Object.const_get(:EVALUATED_CONSTANT)
end

assert 'eval raises the RuntimeError of the text in the caller' do
  e = assert_raise(RuntimeError) { MRB.eval("raise 'from the text'") }
  assert_equal "from the text", e.message
  assert_equal 7, MRB.eval("7") || 7 # the interpreter is still usable afterwards
end

assert 'eval of a text that does not parse raises SyntaxError' do
  e = assert_raise(SyntaxError) { MRB.eval("def (") }
  assert_equal "syntax error", e.message
end

assert 'dump_codegen prints the tree and the code without running anything' do
  $dump_ran = false
  out = captured_stdout { assert_nil FFI::Compiler.new.dump_codegen("$dump_ran = 1 + 2") }
  assert_false $dump_ran
  assert_true out.include?("NODE_SCOPE:"), out[0, 200]
  assert_true out.include?("irep"), out[0, 400]
  assert_true out.include?("SETGV"), out[0, 400]
end

assert 'dump_codegen of a text that does not parse dumps an empty program and no tree' do
  out = captured_stdout { FFI::Compiler.new.dump_codegen("def (") }
  assert_false out.include?("NODE_"), out
  assert_true out.include?("irep"), out
  assert_true out.include?("LOADNIL") && out.include?("RETURN"), out
end

assert 'non-String texts raise TypeError' do
  assert_raise(TypeError) { MRB.eval(1) }
  assert_raise(TypeError) { MRB.parse(nil) }
  assert_raise(TypeError) { FFI::Compiler.new.dump_codegen(:x) }
end

assert 'http_respond ignores what is not a live request and checks the header lines' do
  misc = FFI::Misc.new
  assert_nil misc.http_respond(FFI::CPtr.new, 200, "body", ["A: b"])
  assert_nil misc.http_respond(nil, 200, nil, nil)
  assert_raise(TypeError) { misc.http_respond(FFI::CPtr.new, 200, "", [1]) }
  assert_raise(ArgumentError) { misc.http_respond(FFI::CPtr.new, 200, "", ["A: b\r\nSet-Cookie: x"]) }
end
