# The remote hot-load client: which addresses and change-list lines it accepts, the boot and
# change-list requests and their retries, one download at a time into its own folder, what a
# step reads of a list and what a run writes in all, and that only a production build whose
# marker names a valid address makes any request.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

# Each GET is recorded with its progress Hash and options, which the test completes by hand.
module FFI
  class Misc
    def http_get(receiver, url, headers, options = nil)
      state = { complete: false, http_response_code: 0 }
      $fake_http << [url, state, options]
      state
    end
  end
end

def answer(state, code, body = "")
  state[:response_data] = body
  state[:http_response_code] = code
  state[:complete] = true
end

def hotload_runtime(marker, production: true)
  rt = fake_runtime
  $fake_http = []
  $fake_log = []
  $fake_files["metadata/TESSAROVEN_REMOTE_HOTLOAD"] = marker if marker
  padded = "/opt/tessaroven mygame" + ("\0" * 233)
  $vyr = nil
  $runtime = nil
  VYRRuntime.new("Linux", production, 0, 1280, 720, padded, "/opt/tessaroven", -43.0, :landscape, !marker.nil?)
end

# Steps the client as the runtime does, with the runtime's step counter going on.
def client_steps(rt, n)
  n.times do
    Kernel.global_tick_count += 1
    rt.remote_hotload_client_wrapper.tick
  end
end

def urls
  $fake_http.map { |r| r[0] }
end

def last_request(url_end)
  found = $fake_http.reverse.find { |r| r[0].end_with?(url_end) }
  found && found[1]
end

# A client that has the server's boot time 1000 at global tick 0.
def booted_client(marker = "10.0.0.2")
  rt = hotload_runtime(marker)
  Kernel.global_tick_count = -1
  client_steps(rt, 1)
  answer(last_request("/boot/"), 200, "1000\n")
  client_steps(rt, 1)
  rt
end

# Steps until the next change-list request goes out, answers it, and steps twice: the answer
# is read in the first step and the first download starts in the second.
def poll_changes(rt, body)
  before = $fake_http.length
  client_steps(rt, 1) until $fake_http.length > before && urls.last.end_with?("/changes/")
  answer($fake_http.last[1], 200, body)
  client_steps(rt, 2)
end

assert 'addresses: IPv4, IPv6 and host names pass, anything else is refused with a reason' do
  ["127.0.0.1", "192.168.1.20", "::1", "[::1]", "fe80::1", "2001:db8:0:0:0:0:0:1", "dev-box.local",
   "localhost"].each do |a|
    assert_nil Vyr::RemoteHotloadClient.address_error(a), a
  end
  ["1.2.3.4; rm -rf x", "300.1.1.1", "1.2.3", "a b", "host/path", "http://x", "a..b", "-x.lan",
   "1::2::3", "1:2:3:4:5:6:7:8:9", "[1.2.3.4]", "host:9001", "fe80::1%eth0", "x" * 254, "$(id)"].each do |a|
    assert_true Vyr::RemoteHotloadClient.address_error(a).is_a?(String), a
  end
end

assert 'change-list paths: only app/ sources and src_backup_ names pass' do
  ["app/a.rb", "app/sub/b_c-d.rb", "app/zZ9~.rb"].each { |p| assert_nil Vyr::RemoteHotloadClient.source_path_error(p), p }
  ["../../x.rb", "/x.rb", "app/../x.rb", "app//x.rb", "app/./x.rb", "lib/x.rb", "app/x.txt", "app\\x.rb",
   "app/c:x.rb", "app/x\0.rb", "app/x\n.rb", "app/x\x1f.rb", "app/x\x7f.rb", "", "app/"].each do |p|
    assert_true Vyr::RemoteHotloadClient.source_path_error(p).is_a?(String), p.inspect
  end
  # Each end of each range of letters and digits.
  ["src_backup_app_a.rb", "src_backup_app_a-1.2.rb", "src_backup_azAZ09_z.rb", "src_backup_f9.rb"].each do |n|
    assert_nil Vyr::RemoteHotloadClient.latest_copy_error(n), n
  end
  ["src_backup_a/b.rb", "../src_backup_a.rb", "src_backup_.rb", "other.rb", "src_backup_a b.rb",
   "src_backup_a?x=1.rb", "src_backup_a.txt", "src_backup_a/.rb", "src_backup_a[.rb", "src_backup_a{.rb"].each do |n|
    assert_true Vyr::RemoteHotloadClient.latest_copy_error(n).is_a?(String), n
  end
end

assert 'only a production build whose marker holds a valid address makes requests' do
  [[nil, true], ["", true], ["1.2.3.4; rm -rf x", true], ["10.0.0.2", false]].each do |marker, production|
    rt = hotload_runtime(marker, production: production)
    Kernel.global_tick_count = -1
    client_steps(rt, 400)
    assert_equal [], urls, "#{marker.inspect} production=#{production}"
  end
  rt = hotload_runtime("1.2.3.4; rm -rf x")
  assert_true log_texts.any? { |t| t.start_with?("* ERROR:") && t.include?("1.2.3.4; rm -rf x") }
  assert_include log_texts, "* INFO: Remote Hotload Client server_available? false"
  rt = hotload_runtime(" 10.0.0.2 \n")
  assert_include log_texts, "* INFO: Remote Hotload Client server_available? true"
  assert_true log_texts.any? { |t| t.start_with?("* WARNING:") && t.include?("must never be published") }
  Kernel.global_tick_count = -1
  client_steps(rt, 1)
  assert_equal ["http://10.0.0.2:9001/tessar/boot/"], urls
  assert_include log_texts, "* REMOTE HOTLOAD INFO: Attempting http_get of http://10.0.0.2:9001/tessar/boot/"
  rt = hotload_runtime("::1")
  client_steps(rt, 1)
  assert_equal ["http://[::1]:9001/tessar/boot/"], urls
end

assert 'the boot time is asked for again 120 steps after a failure or a useless answer' do
  rt = hotload_runtime("10.0.0.2")
  Kernel.global_tick_count = -1
  client_steps(rt, 1)
  [[-1, ""], [404, "not here"], [200, "soon"]].each do |code, body|
    answer(last_request("/boot/"), code, body)
    client_steps(rt, 1)
    assert_include log_texts, "* REMOTE HOTLOAD INFO: HTTP GET for boot.txt failed. Retrying."
    count = $fake_http.length
    client_steps(rt, 120)
    assert_equal count, $fake_http.length, "waits after #{code}"
    client_steps(rt, 1)
    assert_equal count + 1, $fake_http.length, "asks again after #{code}"
  end
  answer(last_request("/boot/"), 200, " 1000\n")
  client_steps(rt, 1)
  assert_equal 1000, rt.remote_hotload_client_wrapper.remote_hotload_client.local_state.booted_at
  assert_include log_texts, "* REMOTE HOTLOAD INFO: HTTP GET for local_state. boot.txt succeeded."
  assert_include log_texts, "* REMOTE HOTLOAD INFO: Looking for changes after: 1000."
end

assert 'changes after boot are fetched one at a time and written; bad and old lines are not' do
  rt = booted_client
  assert_equal 1, $fake_http.length # nothing else before the boot time is known
  list = "tmp/src_backup/src_backup_app_old.rb, 999, app/old.rb\n" \
         "tmp/src_backup/src_backup_app_a.rb, 1005, app/a.rb\n" \
         "\n" \
         "tmp/src_backup/src_backup_app_b.rb, 1005, app/b.rb\n" \
         "tmp/src_backup/src_backup_x.rb, 1006, ../../x.rb\n" \
         "tmp/src_backup/src_backup_x.rb, 1006, /x.rb\n" \
         "tmp/src_backup/src_backup_x.rb, 1006, app/../x.rb\n" \
         "tmp/src_backup/../../etc/src_backup_x.rb, 1006, app/x.rb\n" \
         "tmp/src_backup/src_backup_app_c.rb, soon, app/c.rb\n"
  poll_changes(rt, list)
  assert_equal 362, Kernel.global_tick_count, "the first poll comes at step 360"
  assert_include log_texts, "* REMOTE HOTLOAD INFO: Queueing file src_backup_app_a.rb for update."
  assert_include log_texts, "* REMOTE HOTLOAD INFO: Queueing file src_backup_app_b.rb for update."
  assert_equal 5, log_texts.count { |t| t.include?("skips the change list line") }
  files = urls.select { |u| !u.end_with?("/changes/") && !u.end_with?("/boot/") }
  assert_equal ["http://10.0.0.2:9001/tessar/src_backup_app_a.rb"], files
  assert_include log_texts, "* REMOTE HOTLOAD INFO: Getting new version of src_backup_app_a.rb " \
                            "(http://10.0.0.2:9001/tessar/src_backup_app_a.rb)."
  client_steps(rt, 5)
  assert_equal 1, urls.count { |u| u.include?("src_backup_app_") }, "one download at a time"
  answer(last_request("src_backup_app_a.rb"), 200, "A = 2\n")
  client_steps(rt, 1)
  assert_include log_texts, "* REMOTE HOTLOAD INFO: Loading app/a.rb: src_backup_app_a.rb"
  assert_equal "http://10.0.0.2:9001/tessar/src_backup_app_b.rb", urls.last
  client_steps(rt, 1)
  assert_equal "A = 2\n", $fake_files["remote_hotload_downloads/app/a.rb"]
  assert_include log_texts, "* REMOTE HOTLOAD INFO: writing file app/a.rb"
  answer(last_request("src_backup_app_b.rb"), 200, "B = 2\n")
  client_steps(rt, 2)
  assert_equal "B = 2\n", $fake_files["remote_hotload_downloads/app/b.rb"]
  assert_nil $fake_files["remote_hotload_downloads/app/old.rb"]
  assert_true $fake_files.keys.none? { |k| k.include?("x.rb") }
  # The same list again downloads nothing; a newer version of one file is fetched.
  count = $fake_http.length
  poll_changes(rt, list)
  assert_equal count + 1, $fake_http.length
  assert_equal 5, log_texts.count { |t| t.include?("skips the change list line") }, "told once"
  poll_changes(rt, list + "tmp/src_backup/src_backup_app_a.rb, 1010, app/a.rb\n")
  assert_true urls.last.end_with?("/src_backup_app_a.rb")
end

assert 'a failed download is retried after 120 steps, five times at most, without holding others up' do
  rt = booted_client
  poll_changes(rt, "src_backup_app_a.rb, 1005, app/a.rb\nsrc_backup_app_b.rb, 1006, app/b.rb\n")
  answer(last_request("src_backup_app_a.rb"), 500, "oops")
  client_steps(rt, 1)
  assert_true urls.last.end_with?("src_backup_app_b.rb"), "the next change goes ahead"
  answer(last_request("src_backup_app_b.rb"), 200, "B = 1\n")
  client_steps(rt, 2)
  assert_equal "B = 1\n", $fake_files["remote_hotload_downloads/app/b.rb"]
  5.times do |i|
    count = urls.count { |u| u.end_with?("src_backup_app_a.rb") }
    # The list's own requests don't count; the retry comes 120 steps after the failure.
    client_steps(rt, 117)
    assert_equal count, urls.count { |u| u.end_with?("src_backup_app_a.rb") }, "retry #{i + 1} waits"
    client_steps(rt, 3)
    assert_equal count + 1, urls.count { |u| u.end_with?("src_backup_app_a.rb") }, "retry #{i + 1} comes"
    # The last retry gets no answer at all: it counts as failed after 1800 steps.
    if i < 4
      answer(last_request("src_backup_app_a.rb"), -1)
      client_steps(rt, 1)
    else
      client_steps(rt, 1800)
      assert_true last_request("src_backup_app_a.rb")[:cancel]
    end
    answer_changes = last_request("/changes/")
    answer(answer_changes, 200, "") unless answer_changes[:complete]
  end
  assert_true log_texts.any? { |t| t.start_with?("* ERROR:") && t.include?("src_backup_app_a.rb") }
  count = urls.count { |u| u.end_with?("src_backup_app_a.rb") }
  client_steps(rt, 500)
  assert_equal 6, count
  assert_equal count, urls.count { |u| u.end_with?("src_backup_app_a.rb") }
  assert_nil $fake_files["remote_hotload_downloads/app/a.rb"]
end

assert 'a paused game still receives changes: polling follows the step counter' do
  rt = booted_client
  rt.pause!
  Kernel.tick_count = 5
  poll_changes(rt, "src_backup_app_a.rb, 1005, app/a.rb\n")
  answer(last_request("src_backup_app_a.rb"), 200, "A = 3\n")
  client_steps(rt, 2)
  assert_equal "A = 3\n", $fake_files["remote_hotload_downloads/app/a.rb"]
end

assert 'every request has a size limit and takes a redirect as a failure; the log gets sizes, not bodies' do
  rt = booted_client
  poll_changes(rt, "src_backup_app_a.rb, 1005, app/a.rb\n")
  options = $fake_http.map { |r| r[2] }.uniq
  assert_equal [{ max_bytes: 4 * 1024 * 1024, redirects: false }], options
  body = "def secret_body_text; end\n" * 3
  answer(last_request("src_backup_app_a.rb"), 200, body)
  client_steps(rt, 2)
  assert_equal body, $fake_files["remote_hotload_downloads/app/a.rb"]
  assert_include log_texts, "* REMOTE HOTLOAD INFO: Downloaded src_backup_app_a.rb (#{body.bytesize} bytes)."
  assert_true log_texts.none? { |t| t.include?("secret_body_text") }
end

assert 'a time or boot time too large for an integer is skipped like any bad line, without raising' do
  rt = hotload_runtime("10.0.0.2")
  Kernel.global_tick_count = -1
  client_steps(rt, 1)
  ["99999999999999999999999", "1000000000000000"].each do |boot|
    answer(last_request("/boot/"), 200, "#{boot}\n")
    client_steps(rt, 122)
  end
  answer(last_request("/boot/"), 200, "999999999999999\n")
  client_steps(rt, 1)
  assert_equal 999_999_999_999_999, rt.remote_hotload_client_wrapper.remote_hotload_client.local_state.booted_at
  assert_equal 2, log_texts.count { |t| t == "* REMOTE HOTLOAD INFO: HTTP GET for boot.txt failed. Retrying." }

  rt = booted_client
  bad = ["99999999999999999999999", "1000000000000000", "-5", "1e9 2", ""]
  list = bad.map { |t| "src_backup_app_a.rb, #{t}, app/a.rb\n" }.join + "src_backup_app_b.rb, 1005, app/b.rb\n"
  2.times { poll_changes(rt, list) }
  bad.each do |t|
    line = "src_backup_app_a.rb, #{t}, app/a.rb"
    assert_equal 1, log_texts.count { |x| x.include?("skips the change list line #{line.inspect}") }, t
  end
  assert_equal ["http://10.0.0.2:9001/tessar/src_backup_app_b.rb"], urls.select { |u| u.include?("src_backup_") }
end

# Steps the client until the change list is read; answers the steps and the most bytes and
# lines of the list any one step read (what a step costs grows with what it reads, whatever the
# machine's load).
def read_whole_list(rt)
  client = rt.remote_hotload_client_wrapper.remote_hotload_client
  steps = 0
  most_bytes = 0
  most_lines = 0
  loop do
    list = client.local_state.change_list
    before = list ? list[:pos] : 0
    client_steps(rt, 1)
    list ||= client.local_state.change_list # the answer's first lines are read as it arrives
    text = list ? list[:text] : ""
    after = list ? [list[:pos], text.bytesize].min : 0
    most_bytes = after - before if after - before > most_bytes
    lines = text.byteslice(before, after - before).to_s.count("\n")
    most_lines = lines if lines > most_lines
    steps += 1
    break unless client.local_state.change_list
  end
  [steps, most_bytes, most_lines]
end

assert 'a change list is read a few lines per step, to its first 10,000 lines, with a few warnings' do
  rt = booted_client
  list = (0...200_000).map { |i| "junk#{i}" }.join("\n") + "\nsrc_backup_app_a.rb, 1005, app/a.rb\n"
  before = $fake_http.length
  client_steps(rt, 1) until $fake_http.length > before && urls.last.end_with?("/changes/")
  answer($fake_http.last[1], 200, list)
  steps, most_bytes, most_lines = read_whole_list(rt)
  per_step = Vyr::RemoteHotloadClient::CHANGE_LIST_LINES_PER_STEP
  assert_equal 10_000, Vyr::RemoteHotloadClient::CHANGE_LIST_LINES_MAX
  assert_true steps >= 10_000 / per_step && steps <= 10_000 / per_step + 2, "#{steps} steps"
  # Read in one step, the list took all of the time; a few lines a step, no step reads more.
  assert_true most_lines <= per_step, "a step read #{most_lines} lines"
  assert_true most_bytes <= Vyr::RemoteHotloadClient::CHANGE_LIST_SLICE_BYTES, "a step read #{most_bytes} bytes"
  assert_equal 5, log_texts.count { |t| t.include?("skips the change list line") }
  assert_include log_texts, "* WARNING: Remote hot load skips 9995 more change list lines."
  cut = ->(t) { t.include?("reads a change list to its first 10000 lines") }
  assert_equal 1, log_texts.count(&cut)
  client = rt.remote_hotload_client_wrapper.remote_hotload_client
  assert_true client.local_state.skipped_lines.length <= Vyr::RemoteHotloadClient::SKIPPED_LINES_MAX
  # The same list again is cut again, unsaid; its last line is never reached. A list of
  # a development machine's size is read whole.
  before = $fake_http.length
  client_steps(rt, 1) until $fake_http.length > before && urls.last.end_with?("/changes/")
  answer($fake_http.last[1], 200, list)
  read_whole_list(rt)
  assert_equal 1, log_texts.count(&cut)
  assert_true urls.none? { |u| u.end_with?("/src_backup_app_a.rb") }
  poll_changes(rt, (0...5000).map { |i| "src_backup_app_f#{i}.rb, 999, app/f#{i}.rb\n" }.join +
                   "src_backup_app_a.rb, 1005, app/a.rb\n")
  read_whole_list(rt)
  client_steps(rt, 1)
  assert_true urls.last.end_with?("/src_backup_app_a.rb"), "the good line after them is taken"
end

# A list of exactly 10,000 lines is read whole and not said to be cut (the piece after its
# final line feed is no line); one of 10,001 is cut, and its last line not read.
assert 'a change list of 10,000 lines is whole, one of 10,001 is cut' do
  max = Vyr::RemoteHotloadClient::CHANGE_LIST_LINES_MAX
  [[max, false], [max + 1, true]].each do |count, cut|
    rt = booted_client
    lines = (0...count - 1).map { |i| "src_backup_app_f#{i}.rb, 999, app/f#{i}.rb\n" }
    poll_changes(rt, lines.join + "src_backup_app_a.rb, 1005, app/a.rb\n")
    read_whole_list(rt)
    client_steps(rt, 1)
    told = log_texts.count { |t| t.include?("reads a change list to its first #{max} lines") }
    assert_equal [cut ? 1 : 0, !cut], [told, urls.last.end_with?("/src_backup_app_a.rb")], "#{count} lines"
  end
end

assert 'one run writes at most 256 MiB: the download past it is not written, one warning, then nothing is asked for' do
  rt = booted_client
  poll_changes(rt, (0...70).map { |i| "src_backup_app_f#{i}.rb, 1005, app/f#{i}.rb\n" }.join)
  body = "#" * (4 * 1024 * 1024) # the largest download there is
  300.times do
    $fake_http.each { |_, req| answer(req, 200, body) unless req[:complete] }
    client_steps(rt, 1)
  end
  written = $fake_files.keys.select { |k| k.start_with?("remote_hotload_downloads/") }
  assert_equal 64, written.length
  assert_equal 1, log_texts.count { |t| t.include?("Remote hot load stops following 10.0.0.2") }
  assert_include log_texts.find { |t| t.include?("stops following") }, "app/f64.rb (4194304 bytes)"
  count = $fake_http.length
  client_steps(rt, 600)
  assert_equal count, $fake_http.length, "no request after it stopped"
  assert_equal 64, $fake_files.keys.count { |k| k.start_with?("remote_hotload_downloads/") }
end

assert 'a line longer than a slice is skipped whole; the lines around it are read' do
  rt = booted_client
  long = "src_backup_app_x.rb, 1005, app/" + ("x" * 40_000) + ".rb"
  poll_changes(rt, "src_backup_app_a.rb, 1005, app/a.rb\n#{long}\nsrc_backup_app_b.rb, 1005, app/b.rb\n")
  read_whole_list(rt)
  assert_equal 1, log_texts.count { |t| t.include?("skips the change list line") && t.include?("longer than") }
  client = rt.remote_hotload_client_wrapper.remote_hotload_client
  assert_equal ["app/a.rb", "app/b.rb"], client.local_state.changes.keys.sort
end
