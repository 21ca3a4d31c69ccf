// state_fuzz - libFuzzer target for saved state read back: any bytes go through the runtime's
// deserialize_state (Vyr::LiteralReader, the checks of saved entities, the entities rebuilt)
// as a game's load_state hands it a file. Each answers a state or is refused with the reader's
// refusal or an ArgumentError naming what is wrong; any other exception is a finding. Which
// refusal (its text without numbers and quotes) and the kinds of values read steer the fuzzer,
// as the interpreter is not built for coverage.
#include "fuzz_script.h"

// The reader walks the text once; a save's size is bounded by the file only.
constexpr size_t STATE_FUZZ_MAX_BYTES = 256 * 1024;

static const char *const SETUP[] = {
    R"RUBY(
class FuzzStateLoader
  include Vyr::Runtime::SaveStateLoadState

  # No file is read: a text that names none is the data itself.
  def read_file(_name)
    nil
  end
end
$fuzz_loader = FuzzStateLoader.new

# A refusal's kind: its class, its reason's plain words (lower-case letters and _, maybe ending
# a clause) without the start of the text that the report quotes or anything between double
# quotes, and how far the reader got. What else a message quotes of the input (a Symbol, a
# number, a Hash) is never a plain word, so the features stay the readers' own few.
def fuzz_refusal(e, input)
  text = e.message.to_s
  quoted = "Failed to eval: #{Vyr::LiteralReader.excerpt(input)}. "
  text = text.byteslice(quoted.bytesize, text.bytesize).to_s if text.start_with?(quoted)
  text = text.split("\nSerialization data may be corrupt.")[0].to_s
  # From the first double quote to the last (or to the end, where the report cut the message).
  bytes = text.bytes
  first = bytes.index(34)
  if first
    last = bytes.rindex(34)
    text = "#{text.byteslice(0, first)} #{last > first ? text.byteslice(last + 1, text.bytesize) : ""}"
  end
  words = text.split(" ").select do |w|
    letters = w.end_with?(",", ".") ? w.byteslice(0, w.bytesize - 1) : w
    !letters.empty? && letters.bytesize <= 20 && letters.bytes.all? { |c| (c >= 97 && c <= 122) || c == 95 }
  end
  # How far the reader got, by its order of magnitude: inputs that read further are kept.
  at = e.respond_to?(:position) && e.position.is_a?(Integer) ? e.position.to_s(2).length : "-"
  "#{e.class} #{words.first(16).join(" ")} #{at}"
end

def fuzz_kinds(value, features)
  pending = [[value, 0]]
  until pending.empty? || features.length >= 100
    v, depth = pending.pop
    kind = v.is_a?(Vyr::StrictEntity) ? "StrictEntity" : v.class.name # strict classes are nameless
    features << "#{[depth, 6].min} #{kind}"
    if v.is_a?(Hash)
      v.each { |k, e| pending << [k, depth + 1] << [e, depth + 1] }
    elsif v.is_a?(Array)
      v.each { |e| pending << [e, depth + 1] }
    elsif v.is_a?(Vyr::OpenEntity) || v.is_a?(Vyr::StrictEntity)
      pending << [v.as_hash, depth + 1]
    end
  end
  features
end

def fuzz_state(text)
  # Strict entity classes are kept by name for the process; each input starts without any,
  # so a finding replays alone.
  Vyr::Entity.instance_variable_set(:@strict_entities, {})
  begin
    state = $fuzz_loader.deserialize_state(text)
  rescue Vyr::LiteralReader::Refused, ArgumentError => e
    return [fuzz_refusal(e, text)]
  end
  fuzz_kinds(state, ["read"])
end
)RUBY",
    nullptr,
};

static const FuzzScriptSetup STATE_SETUP = { true, nullptr, SETUP, "fuzz_state" };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > STATE_FUZZ_MAX_BYTES) {
        return 0;
    }
    fuzz_script_run(STATE_SETUP, data, size);
    return 0;
}
