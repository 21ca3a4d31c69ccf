# recording.rb - recording of input for exact replays ($recording), and Replay ($replay), the
# console's way to start and stop a replay. A recording resets the game, seeds the random
# generator and notes every input event with the step it arrived in; stopping writes the
# notes as a replay file. A replay resets and reseeds the same way and feeds the noted events
# back into the runtime's event methods, step by step, instead of the live ones.
#
# A recording and a replay draw their random numbers from a generator of their own: when one
# ends, the game gets back its own generator as it was, and its seed, so its rand goes on
# where it stopped instead of drawing the recorded numbers again (the seeds may well be the
# same). Kernel#rand, Array#shuffle and #sample use whichever generator is Random::DEFAULT.
#
# Steps are counted only when the game's tick runs, so a reload after a reset or a pause
# can't move an event to another step between recording and replay. A replay file is
# shared between people: its lines may name only the input methods the event bridge
# records, with numbers each method can take as values; it is at most 4 MiB, read a slice
# per step so that a large one doesn't stop the game.
module Vyr
  class Recording
    REPLAY_VERSION = "replay_version 2.0"

    # Each replayable method and the number of values it is recorded with.
    REPLAYABLE = begin
      table = { key_down_raw: 2, key_up_raw: 2, mouse_move: 2, mouse_button_pressed: 1,
                mouse_button_up: 1, mouse_wheel: 2 }
      [:one, :two, :three, :four].each do |word|
        [:key_down, :key_held, :key_up].each { |event| table[:"#{event}_player_#{word}"] = 1 }
      end
      (1..4).each do |num|
        [:left, :right].each do |stick|
          [:x, :y].each { |axis| table[:"#{stick}_analog_#{axis}_player_#{num}"] = 1 }
        end
      end
      table.freeze
    end

    # A replay file holds at most this many bytes, and is read this many a step.
    REPLAY_MAX_BYTES = 4 * 1024 * 1024
    REPLAY_SLICE_BYTES = 8 * 1024
    # A step replays at most this many events.
    REPLAY_MAX_ENTRIES_PER_STEP = 10_000
    # Seeds, steps and order numbers: whole numbers up to this.
    REPLAY_NUMBER_MAX = 2**40
    # A replay says at its start how long it runs, then counts only these last seconds down:
    # a line every second of a replay that runs for days would fill the log.
    REPLAY_COUNTDOWN_SECONDS = 10

    REPLAYABLE_NAMES = REPLAYABLE.keys.map { |k| [k.to_s, k] }.to_h.freeze

    # Second values (0 for one-value methods), mouse positions and wheel steps.
    REPLAY_NUMBERS = [-2**31, 2**31, false].freeze

    # What each method's first value may be, so that a replayed event can't raise inside the
    # runtime (a key code no table holds, a shift past 64 bits): [min, max, whole?], or a
    # Hash whose keys are the values allowed. Made at first use: the controller table is
    # the event bridge's (runtime/c_bridge.rb), which may load after this file.
    def self.replay_values
      @replay_values ||= begin
        table = { key_down_raw: [0, 2**31 - 1, true], key_up_raw: [0, 2**31 - 1, true],
                  mouse_move: REPLAY_NUMBERS, mouse_wheel: REPLAY_NUMBERS,
                  mouse_button_pressed: [1, 32, true], mouse_button_up: [1, 32, true] }
        REPLAYABLE.each_key do |name|
          text = name.to_s
          if text.include?("_analog_")
            table[name] = [-32768, 32768, false]
          elsif text.include?("_player_")
            table[name] = Runtime::CBridge::RAW_CONTROLLER_KEY_LOOKUP
          end
        end
        table.freeze
      end
    end

    def initialize(runtime)
      @runtime = runtime
      @tick_count = 0
      @global_input_order = 1
      @is_recording = false
      @is_replaying = false
      @seed_number = nil
      @input_history = nil
      @replay_file_name = nil
      @game_generator = nil
      @game_seed = nil
    end

    def is_recording?
      @is_recording
    end

    def is_replaying?
      @is_replaying
    end

    def tick
      return if @runtime.skip_tick_usr_engine?
      @tick_count += 1
    end

    def start(seed = nil)
      start_recording(seed)
    end

    # A seed that is not an Integer is refused like a missing one: srand would raise halfway
    # through the reset.
    def start_recording(seed = nil)
      unless seed.is_a?(Integer)
        log "* ERROR:\n" \
            "To start recording, you must provide an integer value to\n" \
            "seed random number generation.\n"
        $console.set_command "$recording.start SEED_NUMBER"
        return nil
      end
      if @is_recording
        log "* ERROR:\n" \
            "You are already recording, first cancel (or stop) the current recording.\n"
        $console.set_command "$recording.cancel"
        return nil
      end
      if @is_replaying || @replay_loading
        log "* ERROR:\n" \
            "You are currently replaying a recording, first stop the replay.\n"
        return nil
      end
      log_info "Recording has begun with RNG seed value set to #{seed}.\n" \
               "To stop recording use stop_recording(filename).\n" \
               "The recording will stop without saving a file if a filename is nil.\n"
      $console.set_command "$recording.stop 'replay.txt'"
      lend_generator(seed)
      @runtime.__reset__
      drop_pending_input
      @seed_number = seed
      @runtime.set_rng(seed)
      @tick_count = 0
      @global_input_order = 1
      @is_recording = true
      @input_history = []
      @runtime.notify!("Recording started. When completed, open the console to save it using $recording.stop FILE_NAME (or cancel).", 300)
      nil
    end

    # Touch events carry three values, which the two-value file format can't hold, so only
    # the replayable methods are noted.
    def record_input_history(name, value_1, value_2, value_count, clear_cache = false)
      return nil if @is_replaying || !@is_recording
      return nil unless REPLAYABLE.key?(name)
      @input_history << [name, value_1, value_2, value_count, @global_input_order, @tick_count]
      @global_input_order += 1
      nil
    end

    def stop(file_name = nil)
      stop_recording(file_name)
    end

    def stop_recording(file_name = nil)
      if file_name.nil?
        log "* ERROR:\n" \
            "To please specify a file name when calling:\n" \
            "$recording.stop FILE_NAME\n" \
            "\n" \
            "If you do NOT want to save the recording, call:\n" \
            "$recording.cancel\n"
        $console.set_command "$recording.stop 'replay.txt'"
        return nil
      end
      unless @is_recording
        log_info "You are not currently recording. Use start_recording(seed_number) to start recording."
        $console.set_command "$recording.start"
        return nil
      end
      text = replay_text
      @runtime.write_file(file_name, text)
      @runtime.write_file("last_replay.txt", text)
      log_info "The recording has been saved successfully at #{file_name}. You can use start_replay(\"#{file_name}\") to replay the recording."
      $console.set_command "$replay.start '#{file_name}'"
      stop_recording_core
      @runtime.notify!("Recording saved to #{file_name}. To replay it: $replay.start \"#{file_name}\".")
      log_info "You can run the replay later on startup using: ./tessaroven mygame --replay #{file_name}"
      nil
    end

    def replay_text
      text = "#{REPLAY_VERSION}\n" \
             "stopped_at #{@tick_count}\n" \
             "seed #{@seed_number}\n" \
             "recorded_at #{Time.now}\n"
      @input_history.each { |entry| text << "#{entry.inspect}\n" }
      text
    end

    def cancel
      unless @is_recording
        log "* ERROR:\n" \
            "No recording is currently running, so there is nothing to cancel.\n"
        return nil
      end
      stop_recording_core
      @runtime.notify!("Recording cancelled.")
      nil
    end

    def stop_recording_core
      @is_recording = false
      @input_history = nil
      @last_history = nil
      @tick_count = 0
      give_back_generator
    end

    # Answers nil after a refusal or a start, false when the file can't be read or is larger
    # than REPLAY_MAX_BYTES; a file of another version or with a line it can't parse raises,
    # and changes nothing. A file is read REPLAY_SLICE_BYTES a step: a small one starts at
    # once, a larger one when the last of it is read (a line found bad then is logged, and the
    # replay doesn't start).
    def start_replay(file_name = nil)
      if file_name.nil?
        log "* ERROR:\n" \
            "Please provide a file name to $recording.start.\n"
        $console.set_command "$replay.start 'replay.txt'"
        return nil
      end
      if @is_recording
        log "* ERROR:\n" \
            "You are currently recording, first cancel (or stop) the current recording.\n"
        $console.set_command "$recording.cancel"
        return nil
      end
      size = replay_file_size(file_name)
      return refuse_replay_size(file_name, size) if size && size > REPLAY_MAX_BYTES
      text = @runtime.read_file(file_name)
      if text.nil?
        log "* ERROR:\n" \
            "The replay file #{file_name} could not be read.\n"
        return false
      end
      return refuse_replay_size(file_name, text.bytesize) if text.bytesize > REPLAY_MAX_BYTES
      first = text.byteslice(0, 64).to_s.split("\n", 2)[0].to_s
      if first.strip != REPLAY_VERSION
        raise "The replay file #{file_name} is not compatible with this version of Tessaroven. Please recreate the replay (sorry)."
      end
      @replay_loading = { file: file_name, text: text, pos: 0, skipped_touch: false, unsorted: {},
                          data: { input_history: {}, seed: 0, stopped_at: 0 } }
      begin
        done = read_replay_slice
      rescue Exception => e
        @replay_loading = nil
        raise e
      end
      return begin_replay if done
      log_info "Reading the replay file #{file_name} (#{text.bytesize} bytes); the replay starts once it is read."
      nil
    end

    def refuse_replay_size(file_name, size)
      log "* ERROR:\n" \
          "The replay file #{file_name} holds #{size} bytes; a replay may hold at most #{REPLAY_MAX_BYTES}.\n"
      false
    end

    def replay_file_size(file_name)
      st = @runtime.ffi_file.respond_to?(:stat) ? @runtime.ffi_file.stat(file_name) : nil
      st.is_a?(Hash) && st[:file_size].is_a?(Integer) ? st[:file_size] : nil
    end

    def begin_replay
      loading = @replay_loading
      @replay_loading = nil
      data = loading[:data]
      if loading[:skipped_touch]
        log "* WARNING:\nThe replay file #{loading[:file]} holds touch events, which are not replayed.\n"
      end
      # A recording writes each step's events in order: only a step that isn't is sorted.
      loading[:unsorted].each_key do |tick|
        data[:input_history][tick].sort! { |a, b| a[:id] <=> b[:id] }
      end
      @replay_file_name = loading[:file]
      $replay_data = data
      lend_generator(data[:seed])
      @runtime.__reset__
      drop_pending_input
      @runtime.set_rng(data[:seed])
      @tick_count = 0
      @is_replaying = true
      log_info "Replay has been started."
      @runtime.notify!("Replay started [#{loading[:file]}].")
      nil
    end

    # Reads the lines that end within the next REPLAY_SLICE_BYTES of the file; answers true
    # once the whole file is read. Slices are cut with byteslice and split, so reading costs
    # what it reads.
    def read_replay_slice
      loading = @replay_loading
      text = loading[:text]
      slice = text.byteslice(loading[:pos], REPLAY_SLICE_BYTES).to_s
      at_end = loading[:pos] + slice.bytesize >= text.bytesize
      lines = slice.split("\n", -1)
      rest = at_end ? "" : lines.pop.to_s
      # A line as long as a slice is no line a recording writes.
      raise "Replay data seems corrupt. I don't know how to parse #{rest.byteslice(0, 80)}..." if !at_end && lines.empty?
      lines.each { |line| read_replay_line(loading, line) }
      loading[:pos] += slice.bytesize - rest.bytesize
      at_end
    end

    def read_replay_line(loading, line)
      data = loading[:data]
      stripped = line.strip
      return if stripped.empty? || stripped.start_with?("replay_version")
      words = stripped.split(" ")
      case words[0]
      when "seed" then data[:seed] = replay_number(line, words[-1], -REPLAY_NUMBER_MAX)
      when "stopped_at" then data[:stopped_at] = replay_number(line, words[-1], 0)
      when "recorded_at" then data[:recorded_at] = words[1..-1].join(" ")
      else
        if stripped.start_with?("[:finger_")
          loading[:skipped_touch] = true
          return
        end
        entry = parse_replay_entry(stripped)
        raise "Replay data seems corrupt. I don't know how to parse #{line}." unless entry
        step = (data[:input_history][entry[:tick]] ||= [])
        if step.length >= REPLAY_MAX_ENTRIES_PER_STEP
          raise "Replay data seems corrupt: more than #{REPLAY_MAX_ENTRIES_PER_STEP} events in step #{entry[:tick]}."
        end
        loading[:unsorted][entry[:tick]] = true if !step.empty? && step[-1][:id] > entry[:id]
        step << entry
      end
    end

    # The whole number written in text, from min to REPLAY_NUMBER_MAX, or the corrupt-line error.
    def replay_number(line, text, min)
      text = text.to_s
      digits = text.start_with?("-") ? text[1..-1] : text
      value = Vyr::WholeNumber.text?(digits) ? text.to_i : nil
      unless value && value >= min && value <= REPLAY_NUMBER_MAX
        raise "Replay data seems corrupt. I don't know how to parse #{line}."
      end
      value
    end

    # Goes on reading a replay file one slice a step; a bad line ends it with the error
    # logged, since no caller is left to raise to.
    def continue_replay_load
      return begin_replay if read_replay_slice
      nil
    rescue Exception => e
      file = @replay_loading[:file]
      @replay_loading = nil
      log "* ERROR:\nThe replay file #{file} can't be replayed: #{e.message}\n"
      @runtime.notify!("The replay file #{file} can't be replayed.")
      nil
    end

    def replay_loading?
      !@replay_loading.nil?
    end

    # "[:key_down_raw, 97, 0, 2, 1, 15]" -> the entry, or nil when the line is anything else
    # or holds a value its method can't take (see Recording.replay_values).
    def parse_replay_entry(line)
      return nil unless line.start_with?("[") && line.end_with?("]")
      parts = line.byteslice(1, line.bytesize - 2).split(",").map { |p| p.strip }
      return nil unless parts.length == 6 && parts[0].start_with?(":")
      name = REPLAYABLE_NAMES[parts[0][1..-1]]
      count = name && REPLAYABLE[name]
      return nil unless count && parts[3] == count.to_s
      return nil unless number_text?(parts[1]) && number_text?(parts[2])
      return nil unless Vyr::WholeNumber.text?(parts[4]) && Vyr::WholeNumber.text?(parts[5])
      value_1 = parts[1].to_f
      value_2 = parts[2].to_f
      return nil unless replay_value?(Recording.replay_values[name], value_1) && replay_value?(REPLAY_NUMBERS, value_2)
      { id: parts[4].to_i, name: name, value_1: value_1, value_2: value_2, value_count: count, tick: parts[5].to_i }
    end

    # Whether value is finite and within the range ([min, max, whole?]), or, for a Hash, one
    # of its keys.
    def replay_value?(range, value)
      return false unless value.finite?
      return value == value.floor && range.key?(value.to_i) if range.is_a?(Hash)
      return false if range[2] && value != value.floor
      value >= range[0] && value <= range[1]
    end

    # Integers and Floats as inspect writes them: -12, 3.5, 1.0e+20.
    def number_text?(text)
      mantissa, exponent = text.split("e", 2)
      mantissa = mantissa.to_s
      mantissa = mantissa[1..-1] if mantissa.start_with?("-")
      whole, fraction = mantissa.split(".", 2)
      return false unless Vyr::WholeNumber.text?(whole.to_s)
      return false unless fraction.nil? || Vyr::WholeNumber.text?(fraction)
      return true if exponent.nil?
      exponent = exponent[1..-1] if exponent.start_with?("+") || exponent.start_with?("-")
      Vyr::WholeNumber.text?(exponent)
    end

    # Input that arrived before a start, and that no step has cleared yet (the first ticks
    # of a --record run, say), would otherwise reach the game's first tick without being
    # in the recording.
    def drop_pending_input
      @runtime.args.inputs.__forget_step__
    end

    def stage_replay_values
      return continue_replay_load if @replay_loading
      return nil unless @is_replaying && $replay_data
      # Events are fed only into a step whose game tick runs, as they were noted.
      return nil if @runtime.skip_tick_usr_engine?
      stopped_at = $replay_data[:stopped_at]
      if stopped_at <= @tick_count
        stop_replay("Replay completed [#{@replay_file_name}]. To rerun, bring up the Console and press enter.")
        return nil
      end
      if @tick_count % 60 == 0
        seconds = (stopped_at - @tick_count).idiv(60)
        log_info "Replay ends in #{seconds} second(s)." if @tick_count == 0 || seconds <= REPLAY_COUNTDOWN_SECONDS
      end
      entries = $replay_data[:input_history][@tick_count]
      return nil unless entries
      entries.each do |entry|
        values = []
        values << entry[:value_1] if entry[:value_count] >= 1
        values << entry[:value_2] if entry[:value_count] >= 2
        values << false if entry[:name] == :mouse_wheel
        $vyr.send(entry[:name], *values, :replay)
      end
      nil
    end

    def stop_replay(message = "Replay has been stopped.")
      if @replay_loading && !@is_replaying
        @replay_loading = nil
        log_info message
        return nil
      end
      unless @is_replaying
        log "* ERROR:\n" \
            "No replay is currently running. Call $replay.start FILE_NAME to start a replay.\n"
        $console.set_command "$replay.start 'replay.txt'"
        return nil
      end
      log_info message
      @is_replaying = false
      $replay_data = nil
      @tick_count = 0
      @global_input_order = 1
      $console.set_command_silent "$replay.start '#{@replay_file_name}'"
      give_back_generator
      @runtime.notify!(message)
      nil
    end

    private

    # Puts a generator of the recording's or replay's own in the game's place, keeping the
    # game's and its seed for give_back_generator.
    def lend_generator(seed)
      @game_generator = Random::DEFAULT
      @game_seed = @runtime.seed
      Random.const_set(:DEFAULT, Random.new(seed))
    end

    # Resets the game with its own seed, then gives it back its own generator, in the state it
    # had when it was lent: the reset's reseeding is the lent one's.
    def give_back_generator
      game = @game_generator
      seed = @game_seed || @runtime.seed
      @game_generator = nil
      @game_seed = nil
      begin
        @runtime.__reset__(seed: seed)
      ensure
        Random.const_set(:DEFAULT, game) if game
      end
    end
  end

  class Replay
    def self.start(file_name = nil)
      $recording.start_replay(file_name)
    end

    def self.stop
      $recording.stop_replay
    end
  end
end
