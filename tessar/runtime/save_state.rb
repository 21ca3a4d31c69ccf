# runtime/save_state.rb - saving args.state as text and loading it back. The text is the
# inspect form of the state's Hash; it is read back with Vyr::LiteralReader, never
# evaluated, so a saved game file that holds code is refused rather than run, and so is one
# whose ids or tick counts are out of range or that names too many different Symbols.
module Vyr
  class Runtime
    module SaveStateLoadState
      SERIALIZATION_WARN_LENGTH = 20_000
      STATE_FILE_EXTENSIONS = [".txt", ".dat", ".rb"].freeze

      def save_state
        serialize_state("game_state_#{Time.now.to_i}.txt", args.state)
        serialize_state("game_state.txt", args.state)
      end

      # Without a readable game_state.txt the game keeps its state (a nil state would make
      # the game's next args.state.x fail).
      def load_state
        state = deserialize_state("game_state.txt")
        if state.nil?
          log_warn("* WARNING: ~load_state~ found no readable game_state.txt. ~args.state~ is unchanged.")
          return nil
        end
        args.state = state
      end

      # serialize_state(state) or serialize_state(file, state) -> the text.
      def serialize_state(file_or_state, state = nil)
        if file_or_state.is_a?(String)
          file = file_or_state
        else
          state = file_or_state
        end
        state.__delete_thrash_count__! if state.respond_to?(:__delete_thrash_count__!)
        text = state.to_s
        if file
          write_file(file, text)
          log_info("State with length of #{text.length} saved to file #{file}.")
        end
        __warn_unloadable_state__(file, text) if text.include?("[...]") || text.include?("{...}")
        if text.length > SERIALIZATION_WARN_LENGTH
          $serialize_state_serialization_too_large = true
          log_important(Help.serialization_too_large)
        end
        text
      end

      # A text starting with { or [ is the saved data itself; otherwise the name of a file,
      # or (when no such file reads and the name has no state-file extension) the data.
      def deserialize_state(name_or_text)
        return nil unless name_or_text.is_a?(String)
        text = __state_text__(name_or_text)
        return nil unless text
        begin
          load_data = LiteralReader.read(text, true)
          Entity.__check_saved_entities__(load_data)
          tick_count = load_data.is_a?(Hash) ? load_data[:tick_count] : nil
          Entity.__check_saved_number__("tick_count", tick_count, -1) if tick_count
          state = OpenEntity.parse_serialization_data(load_data)
          Kernel.tick_count = tick_count if tick_count
          state
        rescue Exception => e
          raise __state_failure__(e, text)
        end
      end

      # A save may be megabytes: the report quotes its start, and of the reason (which says at
      # which byte reading stopped) no more than a report line or two.
      STATE_FAILURE_REASON_BYTES = 1000

      def __state_failure__(e, text)
        message = "Failed to eval: #{LiteralReader.excerpt(text)}. " \
                  "#{LiteralReader.excerpt(e.message, STATE_FAILURE_REASON_BYTES)}.\nSerialization data may be corrupt."
        return LiteralReader::Refused.new(message, e.position) if e.is_a?(LiteralReader::Refused)
        e.class.new(message)
      end

      # inspect writes an object it has already written as [...] or {...}; only properties of
      # one entity that shared an object can be put back (entity_keys_by_ref). Anything else
      # would save without complaint and then fail to load, so say so now.
      def __warn_unloadable_state__(file, text)
        Entity.__check_saved_entities__(LiteralReader.read(text, true))
      rescue StandardError => e
        log_warn("* WARNING:\n~serialize_state~#{file ? " for #{file}" : ''} wrote a state that cannot be loaded back: " \
                 "#{e.message}. An object held in two places other than two properties of one entity is " \
                 "written only once.\n")
      end

      def parse_serialization_data(value)
        Entity.parse_serialization_data(value)
      end

      def __state_text__(name_or_text)
        return name_or_text if name_or_text.start_with?("{") || name_or_text.start_with?("[")
        text = read_file(name_or_text)
        return text if text && !text.strip.empty?
        name = name_or_text.strip
        return nil if STATE_FILE_EXTENSIONS.any? { |ext| name.end_with?(ext) }
        name_or_text
      end
    end
  end
end
