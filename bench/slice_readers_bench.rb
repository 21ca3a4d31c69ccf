# slice_readers_bench.rb - times the readers that take text from outside a slice per step: the
# remote hot-load change list (8 KiB a step) and a replay file (8 KiB a step), as time per
# line and the slowest step, and loading a saved state whose entities share their keys. Run by
# hand from tests/ruby:
#   ../../build/tests/ruby_runner assert.rb ../../bench/slice_readers_bench.rb
eval(File.read("runtime_fakes.rb"))

def now_ms
  Time.now.to_f * 1000
end

# Steps until the block answers false; answers [steps, total ms, slowest step ms].
def time_steps
  steps = 0
  total = 0.0
  slowest = 0.0
  loop do
    started = now_ms
    going = yield
    took = now_ms - started
    total += took
    slowest = took if took > slowest
    steps += 1
    break unless going
  end
  [steps, total, slowest]
end

rt = fake_runtime
client = Vyr::RemoteHotloadClient.new("10.0.0.2")
client.local_state.booted_at = 1000
lines = 100_000
list = (0...lines).map { |i| "tmp/src_backup/src_backup_app_f#{i % 3000}.rb, #{2000 + i}, app/f#{i % 3000}.rb" }.join("\n")
client.read_change_list(list)
steps, total, slowest = time_steps { client.read_change_list_slice if client.local_state.change_list; !client.local_state.change_list.nil? }
print "change list: #{lines} lines, #{list.bytesize} bytes: #{steps} steps, " \
      "#{(total * 1000 / lines).round(2)} us a line, slowest step #{slowest.round(2)} ms\n"

entries = 80_000
text = "replay_version 2.0\nstopped_at 3001\nseed 1\nrecorded_at x\n" +
       (0...entries).map { |i| "[:mouse_move, #{i % 1280}, #{i % 720}, 2, #{i + 1}, #{i / 40}]" }.join("\n") + "\n"
$fake_files["bench_replay.txt"] = text
recording = rt.recording
started = now_ms
recording.start_replay("bench_replay.txt")
first = now_ms - started
steps, total, slowest = time_steps { recording.stage_replay_values; recording.replay_loading? }
print "replay file: #{entries} lines, #{text.bytesize} bytes: #{steps + 1} steps, " \
      "#{((total + first) * 1000 / entries).round(2)} us a line, slowest step #{[slowest, first].max.round(2)} ms\n"

state = rt.args.state
state.enemies = (0...20_000).map { |i| Vyr::OpenEntity.new.tap { |e| e.x = i; e.y = i * 2; e.hp = 10 } }
saved = rt.serialize_state(state)
started = now_ms
rt.deserialize_state(saved)
took = now_ms - started
print "saved state: 20000 entities, #{saved.bytesize} bytes: #{took.round(1)} ms, #{(took * 1000 / 20_000).round(2)} us an entity\n"
