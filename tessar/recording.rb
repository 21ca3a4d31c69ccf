# recording.rb - recording of input for exact replays, and Replay, the console's way to start
# and stop a replay. Recording itself comes with its own component; until then nothing is
# recorded or replayed, and asking for it says so in the log.
module Vyr
  class Recording
    def initialize(runtime)
      @runtime = runtime
      @is_recording = false
      @is_replaying = false
    end

    def is_recording?
      @is_recording
    end

    def is_replaying?
      @is_replaying
    end

    def stage_replay_values
      nil
    end

    def tick
      nil
    end

    def record_input_history(name, value_1, value_2, value_count, clear_cache = false)
      nil
    end

    def start_recording(seed = nil)
      log_info("* INFO: Recording input is not available in this build.")
      nil
    end

    def start(seed = nil)
      start_recording(seed)
    end

    def stop_recording(file_name = nil)
      nil
    end

    def stop(file_name = nil)
      stop_recording(file_name)
    end

    def start_replay(file_name = nil)
      log_info("* INFO: Replaying input is not available in this build.")
      nil
    end

    def stop_replay(message = "Replay has been stopped.")
      nil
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
