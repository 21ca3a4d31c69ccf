# recording_reference_docs.rb - the manual's reference for args.recording ($recording): recording a
# session's input to a replay file and replaying it. The reading of a replay file is documented
# too: it is what makes a shared replay file safe to open.
module Vyr
  class Recording
    extend Docs

    def self.docs_class
      "* DOCS: ~args.recording~ (~$recording~)\n" \
      "Records a session's input, with a random seed, to a replay file, and replays such a file:\n" \
      "the game is reset, reseeded and fed the recorded input step by step. A replay reproduces the\n" \
      "input and the random numbers, not the timing of HTTP answers. When a recording or a replay\n" \
      "ends, the game is reset with its own seed and its random numbers go on where they stopped.\n" \
      "From the console:\n" \
      "#+begin_src\n" \
      "  $recording.start 100\n" \
      "  # ... play ...\n" \
      "  $recording.stop \"replay.txt\"\n" \
      "  $replay.start \"replay.txt\"\n" \
      "#+end_src\n"
    end
  end
end

ReferenceDocs.add(Vyr::Recording, "args.recording", [
  ["start", "The same as ~start_recording~.", "$recording.start 100"],
  ["start_recording", "Resets the game, seeds the random numbers with the Integer given and starts noting input; without an Integer seed it refuses and says so.",
   "$recording.start_recording 100"],
  ["stop", "The same as ~stop_recording~.", "$recording.stop \"replay.txt\""],
  ["stop_recording", "Writes the recording to the file named (and to =last_replay.txt=) and resets the game; without a name it only suggests one.",
   "$recording.stop_recording \"replay.txt\""],
  ["cancel", "Stops recording without writing a file, and resets the game.", "$recording.cancel"],
  ["is_recording?", "true while input is being recorded.", "args.outputs.labels << { x: 10, y: 30, text: \"REC\" } if args.recording.is_recording?"],
  ["is_replaying?", "true while a replay is feeding input.", "skip_intro = args.recording.is_replaying?"],
  ["start_replay", "Starts replaying the file named: nil once started (or while a large file is still being read), false when it cannot be read or is over 4 MiB; a file of another version or with a line it cannot read raises.",
   "$recording.start_replay \"replay.txt\""],
  ["stop_replay", "Stops a replay (or the reading of one) with the message given.", "$recording.stop_replay"],
  ["replay_text", "The recording so far as a replay file's text.", "puts $recording.replay_text"],
  ["record_input_history", "Notes one input event for the step (the runtime's input methods call it while recording).",
   "$recording.record_input_history(:mouse_move, 10, 20, 2)"],
  ["stage_replay_values", "Feeds this step's recorded events into the runtime (the step calls it while replaying).", "$recording.stage_replay_values"],
  ["stop_recording_core", "Ends a recording without a message or a file, and resets the game.", "$recording.stop_recording_core"],
  ["drop_pending_input", "Clears the input that arrived before a recording or replay started, so that it cannot reach the first step unrecorded.",
   "$recording.drop_pending_input"],
  ["replay_file_size", "The size in bytes of the file named, or nil when it cannot be told.", "$recording.replay_file_size(\"replay.txt\")"],
  ["refuse_replay_size", "Logs that the file is over 4 MiB and answers false.", "$recording.refuse_replay_size(\"big.txt\", 5_000_000)"],
  ["replay_loading?", "true while a replay file is still being read, 8 KiB a step.", "$recording.replay_loading?"],
  ["continue_replay_load", "Reads the next 8 KiB of a replay file being read, and starts the replay when it is all read.", "$recording.continue_replay_load"],
  ["read_replay_slice", "Reads the lines within the next 8 KiB of the file being read; true once it is all read.", "$recording.read_replay_slice"],
  ["read_replay_line", "Reads one line of a replay file into the replay being read; raises for a line it cannot read.", "$recording.read_replay_line(loading, \"seed 100\")"],
  ["begin_replay", "Starts the replay of a file that has been read: resets the game and reseeds it.", "$recording.begin_replay"],
  ["parse_replay_entry", "One recorded event read from its line, or nil when the line is not one a recording writes.",
   "$recording.parse_replay_entry(line)"],
  ["replay_number", "The whole number written in the text, within bounds, or the corrupt-line error.", "$recording.replay_number(line, \"100\", 0)"],
  ["replay_value?", "true when a replayed value is one the event's method can take.", "$recording.replay_value?([0, 255, true], 10)"],
  ["number_text?", "true when the text is a number as ~inspect~ writes one (-12, 3.5, 1.0e+20).", "$recording.number_text?(\"3.5\") # true"]
])

module Vyr
  class Replay
    extend Docs

    def self.docs_class
      "* DOCS: ~$replay~\n" \
      "The console's way to start and stop a replay of a file ~$recording.stop~ wrote.\n" \
      "#+begin_src\n" \
      "  $replay.start \"replay.txt\"\n" \
      "#+end_src\n"
    end
  end
end

ReferenceDocs.add(Vyr::Replay, "$replay", [
  ["start", "Replays the file named, as ~$recording.start_replay~ (without a name it suggests ~replay.txt~).", "$replay.start \"replay.txt\""],
  ["stop", "Stops the replay, as ~$recording.stop_replay~.", "$replay.stop"]
])
