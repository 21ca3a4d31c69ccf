# Hot reload's syntax gate, the queue handed to the engine each tick, the mailbox and the
# source backups, on a runtime over fake files.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

# The parser's report comes zero-padded to a fixed size; a text holding "BROKEN" fails.
class FFI::MRB
  def parse(text)
    text.include?("BROKEN") ? "line 1:1: syntax error" + ("\0" * 40) : "Syntax OK"
  end
end

def log_texts
  $fake_log.map { |l| l[2].to_s }
end

# Ticks until the watched files are polled once more (a poll comes every 60 calls).
def poll_once(rt, ms)
  60.times { |i| fake_engine_tick(rt, ms + 16 * i) }
  ms + 16 * 60
end

assert 'after the first load a file that does not parse pauses the game, is not queued, and its fix resumes it' do
  rt = fake_runtime
  ms = fake_boot(rt)
  fake_engine_tick(rt, ms)
  $fake_files["app/main.rb"] = "def tick BROKEN"
  $fake_mtimes["app/main.rb"] = 7
  ms = poll_once(rt, ms + 16)
  assert_true rt.paused?
  assert_equal :reload_completed, rt.most_recent_reload_history("app/main.rb")[:event]
  report = $fake_root["logs/exceptions/current.txt"]
  assert_include report, "** Failed to reload app/main.rb."
  assert_include report, "line 1:1: syntax error"
  assert_false report.include?("\0")
  # The parser's words alone: no frames of the watcher that found the file.
  assert_false report.include?("tessar/"), report
  $fake_files["app/main.rb"] = "def tick(args); end"
  $fake_mtimes["app/main.rb"] = 8
  ms = poll_once(rt, ms)
  fake_engine_tick(rt, ms) # loads the fix
  assert_false rt.paused?
  assert_equal 2, rt.reload_history["app/main.rb"][:history].count { |e| e[:event] == :reload_completed }
end

assert 'a syntax error during the first load is reported as the engine loads it and pauses the game' do
  rt = fake_runtime("/opt/tessaroven mygame", { "app/main.rb" => "BROKEN" })
  ms = fake_boot(rt)
  4.times { |i| fake_engine_tick(rt, ms + 16 * i) }
  # Ready all the same, so boot and the development server run, but the game stays paused.
  assert_equal :ready, rt.load_status
  assert_true rt.paused?
  assert_equal 0, $game_ticks
  assert_include $fake_root["logs/exceptions/current.txt"], "** Failed to reload app/main.rb."
  assert_false $fake_root["logs/exceptions/current.txt"].include?("\0")
end

assert 'require refuses a file that does not parse with a report without zero bytes' do
  rt = fake_runtime
  $fake_files["app/bad.rb"] = "BROKEN"
  e = assert_raise(RuntimeError) { rt.require("app/bad.rb") }
  assert_equal "** Failed to load app/bad.rb.\nline 1:1: syntax error\n\n", e.message
  # The line of the require stays; the runtime's loading code is left out.
  assert_include e.backtrace[0], "hotload_gate_test.rb:"
  assert_false e.backtrace.any? { |line| line.start_with?("tessar/") }, e.backtrace.inspect
end

assert 'files queued while the engine loads wait for the next tick; paths the engine left go back first' do
  rt = fake_runtime
  fake_boot(rt)
  Kernel.global_tick_count = 500
  rt.mark_ruby_file_for_reload("app/a.rb")
  rt.mark_ruby_file_for_reload("app/b.rb")
  handed = rt.get_ruby_reload_list
  handed.shift # app/a.rb loads and raises: the engine stops there
  rt.mark_ruby_file_for_reload("app/c.rb") # required by app/a.rb
  rt.reload_complete
  assert_equal :reload_completed, rt.most_recent_reload_history("app/a.rb")[:event]
  assert_equal :reload_queued, rt.most_recent_reload_history("app/b.rb")[:event]
  assert_equal :reload_queued, rt.most_recent_reload_history("app/c.rb")[:event]
  assert_equal ["app/b.rb", "app/c.rb"], rt.get_ruby_reload_list
end

assert 'the load status waits for every required file' do
  rt = fake_runtime
  $fake_files["app/a.rb"] = "A = 1"
  booted = []
  $top_level.define_singleton_method(:boot) { |args| booted << $vyr.most_recent_reload_history("app/a.rb")[:event] }
  fake_engine_tick(rt, 1000)            # queues app/main.rb
  list = rt.get_ruby_reload_list        # the engine loads it; it requires app/a.rb
  list.shift
  rt.require("app/a.rb")
  rt.__sdl_tick__(1016)
  rt.reload_complete
  assert_equal :main_rb_first_time_load, rt.load_status
  fake_engine_tick(rt, 1032)            # app/a.rb loads
  assert_equal :ready, rt.load_status
  assert_equal [:reload_completed], booted
  $top_level.singleton_class.send(:remove_method, :boot)
end

assert 'the mailbox runs its code once from mailbox-processed and is emptied' do
  rt = fake_runtime
  rt.suppress_mailbox = false
  ms = fake_boot(rt)
  fake_engine_tick(rt, ms)
  $fake_files["app/mailbox.rb"] = "  $mail = 1  \n"
  $fake_mtimes["app/mailbox.rb"] = 9
  3.times { |i| fake_engine_tick(rt, ms + 16 + 16 * i) }
  processed = $fake_files.keys.select { |k| k.start_with?("app/mailbox-processed/mailbox-") }
  assert_equal 1, processed.length
  assert_true processed[0].end_with?(".rb")
  assert_equal "$mail = 1", $fake_files[processed[0]]
  assert_equal "", $fake_files["app/mailbox.rb"]
  assert_equal :reload_queued, rt.most_recent_reload_history(processed[0])[:event]
  assert_nil rt.most_recent_reload_history("app/mailbox.rb")
end

assert 'write_file of the mailbox forces the next check; a production runtime never reads it' do
  rt = fake_runtime
  ms = fake_boot(rt)
  fake_engine_tick(rt, ms)
  rt.write_file("app/mailbox.rb", "$mail = 2")
  fake_engine_tick(rt, ms + 16)
  assert_equal 1, $fake_files.keys.count { |k| k.start_with?("app/mailbox-processed/") }

  rt = fake_runtime
  rt.instance_variable_set(:@production, true)
  ms = fake_boot(rt)
  rt.write_file("app/mailbox.rb", "$mail = 3")
  130.times { |i| fake_engine_tick(rt, ms + 16 * i) }
  assert_equal "$mail = 3", $fake_files["app/mailbox.rb"]
  assert_equal 0, $fake_files.keys.count { |k| k.start_with?("app/mailbox-processed/") }
end

assert 'backups: latest copy, archive copies, one change line per source with the later time' do
  rt = fake_runtime
  started = Time.now.to_i
  $fake_files["app/main.rb"] = "v1"
  rt.backup_create("app/main.rb")
  $fake_files["app/main.rb"] = "v2"
  rt.backup_create("app/main.rb")
  $fake_files["app/<b>.rb"] = "b"
  rt.backup_create("app/<b>.rb")
  rt.backup_create("tmp/src_backup/src_backup_app_main.rb")
  assert_equal "v2", $fake_root["tmp/src_backup/src_backup_app_main.rb"]
  archived = $fake_root.keys.select { |k| k.start_with?("tmp/src_backup/archived/src_backup_app_main_") }
  assert_equal 2, archived.length
  assert_equal ["v1", "v2"], archived.map { |k| $fake_root[k] }.sort
  assert_true archived.any? { |k| k.end_with?("_2.rb") } || archived.map { |k| k[0, k.length - 14] }.uniq.length == 1
  lines = $fake_root["tmp/src_backup/src_backup_changes.txt"].split("\n")
  assert_equal 2, lines.length
  latest, time, key = lines[0].split(", ")
  assert_equal ["tmp/src_backup/src_backup_app_main.rb", "app/main.rb"], [latest, key]
  assert_true (started..Time.now.to_i).include?(time.to_i), "#{time} outside the seconds it ran in"
  html = $fake_root["tmp/src_backup/src_backup_changes.html"]
  assert_include html, "<a href=\"/src_backup_app_&lt;b&gt;.rb\">app/&lt;b&gt;.rb</a>"
  assert_false html.include?("<b>")
  assert_include $fake_root["tmp/src_backup/src_backup_index.html"], "/src_backup_changes.html"
  assert_include $fake_root["tmp/src_backup/src_backup.css"], "920px"
end

assert 'the change page shows and opens the archive where it is, under the installation directory' do
  rt = fake_runtime
  $fake_files["app/main.rb"] = "v1"
  rt.backup_create("app/main.rb")
  html = $fake_root["tmp/src_backup/src_backup_changes.html"]
  assert_include html, "<p>Location: file:///opt/tessaroven/tmp/src_backup/archived</p>"
  # The button posts this code to the eval route.
  code = html.split("code: '")[1].to_s.split("' }")[0]
  opened = []
  rt.define_singleton_method(:openurl) { |url| opened << url }
  rt.instance_eval(code)
  assert_equal ["file:///opt/tessaroven/tmp/src_backup/archived"], opened
end

assert 'a production runtime writes nothing of the backups, not even the boot time' do
  rt = fake_runtime
  rt.instance_variable_set(:@production, true)
  fake_boot(rt)
  rt.backup_create("app/main.rb")
  assert_equal [], $fake_root.keys.select { |k| k.start_with?("tmp/") }
  rt = fake_runtime
  fake_boot(rt)
  assert_true $fake_root.key?("tmp/src_backup/boot.txt"), "a development build writes it"
end

assert 'backups: a file over the size is skipped with one warning; the archive drops its oldest copies over the total' do
  max_file = Vyr::Runtime::Backup::BACKUP_MAX_FILE_BYTES
  max_total = Vyr::Runtime::Backup::BACKUP_ARCHIVE_MAX_BYTES
  rt = fake_runtime
  $fake_files["app/big.rb"] = "b" * (max_file + 1)
  2.times { rt.backup_create("app/big.rb") }
  assert_equal [], $fake_root.keys.select { |k| k.include?("app_big") }
  assert_equal 1, log_texts.count { |t| t.include?("app/big.rb is not backed up: it is #{max_file + 1} bytes") }
  $fake_files["app/big.rb"] = "b" * max_file
  rt.backup_create("app/big.rb")
  assert_equal max_file, $fake_root["tmp/src_backup/src_backup_app_big.rb"].bytesize, "the size itself is allowed"

  # Earlier runs left three copies, oldest first, 2 bytes short of the total.
  rt = fake_runtime
  old = %w[a b c].map { |n| "tmp/src_backup/archived/src_backup_app_#{n}_1000.rb" }
  $fake_root[old[0]] = "a" * (max_total / 2)
  $fake_root[old[1]] = "b" * (max_total / 2 - 4)
  $fake_root[old[2]] = "cc"
  archived = -> { $fake_root.keys.select { |k| k.start_with?("tmp/src_backup/archived/") } }
  $fake_files["app/main.rb"] = "v1"
  rt.backup_create("app/main.rb")
  assert_equal 4, archived.call.length, "the total itself is allowed"
  $fake_files["app/main.rb"] = "v2"
  rt.backup_create("app/main.rb")
  assert_equal old[1, 2], archived.call.first(2), "the oldest went"
  assert_equal 4, archived.call.length
  assert_equal max_total / 2 + 2, archived.call.inject(0) { |total, k| total + $fake_root[k].bytesize }
end

assert 'a load that adds methods lists them once' do
  rt = fake_runtime
  ms = fake_boot(rt)
  Object.class_eval { def __hotload_new_method_probe__; end }
  rt.mark_ruby_file_for_reload("app/main.rb")
  $fake_log.clear
  fake_engine_tick(rt, ms)
  assert_include log_texts, "* INFO: New methods discovered.\n** :__hotload_new_method_probe__\n"
  Kernel.global_tick_count += 100
  rt.mark_ruby_file_for_reload("app/main.rb")
  $fake_log.clear
  fake_engine_tick(rt, ms + 16)
  assert_false log_texts.any? { |t| t.include?("New methods discovered") }
  Object.send(:remove_method, :__hotload_new_method_probe__)
end

$vyr = nil
