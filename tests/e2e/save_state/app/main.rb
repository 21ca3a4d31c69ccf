# Saves a state in one run and loads it in another: mode.txt says "save" or "load". The save
# run fills args.state and calls save_state; the load run calls load_state and writes what
# it found to result.txt, one check per line (or the refusal). tests/e2e/save_state_test.cpp
# runs it twice with the first run's game_state.txt.
TEXTS = ["q\"uote", "line\nbreak", "\#{not_code}", "héllo ✓", "bad\xff byte"]

def fill(state)
  shared = [1, 2]
  state.first = shared
  state.second = shared
  state.hero = state.new_entity_strict(:hero, hp: 3) { |h| h.name = "Ada" }
  state.plain = { inner: state.new_entity(:inside, n: 1) }
  state.texts = TEXTS
  state.symbols = [:"no-tick", :a?]
  state.floats = [0.1, -0.0, 1.0e+30, Float::INFINITY]
end

def checks(state)
  hero = state.hero
  {
    shared: state.first == [1, 2] && state.first.equal?(state.second),
    strict: hero.is_a?(Vyr::StrictEntity) && hero.class.equal?(Vyr::Entity.strict_entities[:hero]) &&
      hero.entity_strict == true && hero.hp == 3 && hero.name == "Ada" && hero.respond_to?(:hp=),
    plain: state.plain.is_a?(Hash) && state.plain[:inner].is_a?(Hash) && state.plain[:inner][:n] == 1,
    texts: state.texts == TEXTS,
    symbols: state.symbols == [:"no-tick", :a?],
    floats: state.floats.inspect == "[0.1, -0.0, 1.0e+30, Infinity]",
    ids: state.new_entity(:later).entity_id > [state.entity_id, hero.entity_id].max
  }
end

def tick args
  return if $done || Kernel.tick_count < 3
  $done = true
  if $vyr.read_file("mode.txt") == "save"
    fill(args.state)
    $vyr.save_state
  else
    before = args.state
    begin
      $vyr.load_state
      result = checks(args.state).map { |k, v| "#{k}=#{v}" }.join("\n")
    rescue StandardError => e
      result = "refused #{e.message.start_with?('Failed to eval: ')} kept=#{args.state.equal?(before)}"
    end
    $vyr.ffi_file.write("result.txt", result)
  end
  $vyr.request_quit
end
