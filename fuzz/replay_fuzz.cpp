// replay_fuzz - libFuzzer target for replay files: any bytes are read as a replay file by the
// runtime's Recording (the version line, a slice a step, each line's method and values), and
// what it accepts is replayed into the runtime's own event methods, step by step, as --replay
// does. A file is refused by start_replay raising, or by the loading step logging why; a
// replayed event must never raise inside the runtime (the reader keeps each method to values
// it can take), so an exception out of a step is a finding. The runtime is the Ruby tests'
// stand-in for the engine (tests/ruby/runtime_fakes.rb). What was refused and which events
// were replayed steer the fuzzer, as the interpreter is not built for coverage.
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_script.h"

// A replay is read 8 KiB a step: 64 KiB takes 8 steps to load. The replay then runs at most
// REPLAY_FUZZ_STEPS more, whatever its stopped_at says.
constexpr size_t REPLAY_FUZZ_MAX_BYTES = 64 * 1024;

static const char *const HARNESS = R"RUBY(
REPLAY_FUZZ_STEPS = 40

$fuzz_rt = fake_runtime
$fuzz_ms = fake_boot($fuzz_rt)

# The reader's own words of a refusal or a log line, without what it quotes of the file (a
# number, a name, the line).
def fuzz_words(text)
  words = text.to_s.split(" ").first(8)
  words.reject { |w| w.bytes.any? { |c| (c >= 48 && c <= 57) || c >= 128 || "\"'[:".include?(c.chr) } }.join(" ")
end

def fuzz_replay(text)
  recording = $recording
  $fake_files["replay.txt"] = text
  $fake_log.clear
  features = []
  begin
    features << "start #{recording.start_replay("replay.txt").inspect}"
  rescue RuntimeError => e
    # The reader's own refusals; any other error is a finding.
    raise unless e.class == RuntimeError && e.message.start_with?("The replay file replay.txt is not compatible", "Replay data seems corrupt")
    return ["raised #{fuzz_words(e.message)}"]
  end
  steps = 0
  while recording.replay_loading? && steps < 600
    $fuzz_rt.calc_wrapper
    steps += 1
  end
  if recording.is_replaying?
    $replay_data[:input_history].each_value do |entries|
      entries.each { |e| features << "event #{e[:name]}" if features.length < 100 }
    end
    REPLAY_FUZZ_STEPS.times do
      break unless recording.is_replaying?
      $fuzz_rt.calc_wrapper
    end
  end
  recording.stop_replay if recording.replay_loading? || recording.is_replaying?
  $fake_log.each do |entry|
    line = entry[2].to_s
    # A later slice's refusal is logged, not raised: only the reader's own may be.
    reason = line.split("can't be replayed: ", 2)[1]
    raise "a replay slice failed with: #{line}" if reason && !reason.start_with?("Replay data seems corrupt")
    features << "log #{fuzz_words(line)}"
  end
  features
end
)RUBY";

static std::string runtime_fakes()
{
    std::ifstream in(FUZZ_RUNTIME_FAKES, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty()) {
        fprintf(stderr, "fuzz: can't read %s\n", FUZZ_RUNTIME_FAKES);
        abort();
    }
    return text.str();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string fakes = runtime_fakes();
    static const char *const setup_texts[] = { fakes.c_str(), HARNESS, nullptr };
    static const FuzzScriptSetup setup = { true, nullptr, setup_texts, "fuzz_replay" };
    if (size > REPLAY_FUZZ_MAX_BYTES) {
        return 0;
    }
    fuzz_script_run(setup, data, size);
    return 0;
}
