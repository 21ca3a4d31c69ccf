# autocomplete.rb - Vyr::Runtime::Autocomplete: suggestions for a position in a source text,
# for editors through the development server. After "name." it lists the members of a known
# object (args and its parts, the runtime, a constant, or a path into args.state); elsewhere
# the words the text already uses. Text from the server is never run: suggestions only read
# as_hash and autocomplete_methods.
module Vyr
  class Runtime
    module Autocomplete
      AUTOCOMPLETE_IGNORED_NAMES = %w[
        def end entity_keys_by_ref entity_name as_hash clear! created_at_elapsed entity_id
        entity_id= tick_count= global_created_at_elapsed load_entity_data! meta meta! new? old?
        __original_eq_eq__ set! update_entity_keys_by_ref with_meta
      ].freeze

      AUTOCOMPLETE_WORD_IGNORES = [:vyr, :false, :true, :args, :suppress_mailbox, :end].freeze

      # Where the cursor is: its line, the line before it, and the word and dotted token that
      # end at the cursor.
      def autocomplete_parse(opts)
        text = opts[:text]
        text = @ffi_file.read(opts[:file].to_s) if text.nil? && opts[:file]
        text = text.to_s
        index = opts[:index].to_i
        sum = 0
        cursor_line = nil
        previous_line = { line: "", length: 0, sum: 0 }
        text.each_line do |line|
          sum += line.length
          entry = { line: line, length: line.length, sum: sum }
          if sum >= index
            cursor_line = entry
            break
          end
          previous_line = entry
        end
        word = nil
        token = nil
        dots = []
        if cursor_line
          column = index - previous_line[:sum]
          word = cursor_line[:line][0, column].to_s.strip
          token = word.split(" ").last
          dots = autocomplete_dots(token)
        end
        { text: text, file: opts[:file], index: index, cursor_line: cursor_line,
          previous_line: previous_line, word: word, token: token, dots: dots, dot: dots.last }
      end

      def suggest_autocompletion(opts)
        parsed = autocomplete_parse(opts)
        return [] unless parsed[:cursor_line]
        word = parsed[:word]
        return [] if word.start_with?("#")
        if word.end_with?(".") && parsed[:token]
          autocomplete_members(parsed[:dots])
        else
          autocomplete_words(parsed[:text])
        end
      end

      def autocomplete_filter_methods(keys, *ignores)
        ignored = ignores.flatten.map { |i| i.to_s }
        keys.map { |k| k.to_s }.reject do |k|
          k.include?("\"") || k.include?(",") || k.start_with?("'") || k.start_with?("#") ||
            AUTOCOMPLETE_IGNORED_NAMES.include?(k) || ignored.include?(k) || autocomplete_decimal?(k)
        end.uniq
      end

      private

      def autocomplete_dots(token)
        return [] unless token
        token.split(".").map do |part|
          pieces = [part]
          ["[", "]", "(", ")"].each { |sep| pieces = pieces.map { |p| p.split(sep) }.flatten }
          pieces
        end.flatten
      end

      def autocomplete_members(dots)
        dot = dots.last.to_s
        fixed = autocomplete_fixed_object(dot)
        return autocomplete_filter_methods(fixed) if fixed
        constant = autocomplete_constant(dot)
        return Object.const_get(constant).autocomplete_methods if constant
        target = @args.state
        after_state = false
        dots.each do |name|
          if !after_state
            after_state = name == "state"
            next
          end
          break unless target.respond_to?(:as_hash)
          target = autocomplete_value_at(target.as_hash, name)
        end
        if target.respond_to?(:as_hash)
          autocomplete_filter_methods(target.as_hash.keys)
        elsif target.respond_to?(:autocomplete_methods)
          autocomplete_filter_methods(target.autocomplete_methods)
        else
          []
        end
      end

      # The value under the key named name; keys are compared as text so that names from a
      # request never become new Symbols.
      def autocomplete_value_at(hash, name)
        hash.each { |k, v| return v if k.to_s == name }
        nil
      end

      def autocomplete_fixed_object(dot)
        case dot
        when "args" then @args.autocomplete_methods
        when "inputs" then @args.inputs.autocomplete_methods
        when "geometry" then @args.geometry.autocomplete_methods
        when "outputs" then @args.outputs.autocomplete_methods
        when "layout" then @args.layout.autocomplete_methods
        when "keyboard" then @args.keyboard.autocomplete_methods
        when "state" then @args.state.autocomplete_methods
        when "fn" then @args.fn.autocomplete_methods
        when "key_down" then @args.keyboard.key_down.autocomplete_methods
        when "key_up" then @args.keyboard.key_up.autocomplete_methods
        when "mouse" then @args.inputs.mouse.autocomplete_methods
        when "$vyr", "vyr" then autocomplete_methods
        when "click" then [:x, :y, :point]
        end
      end

      # The Symbol of the constant of Object named dot, or nil. Found among the constants that
      # exist, never by turning the name into a Symbol: a request's text would make a new
      # Symbol each time, and Symbols are never freed.
      def autocomplete_constant(dot)
        return nil if dot.empty? || dot[0] < "A" || dot[0] > "Z"
        Object.constants.find { |c| c.to_s == dot }
      end

      # The words of the text outside comments, in order of first use.
      def autocomplete_words(text)
        kept = []
        text.each_line do |line|
          next if line.strip.start_with?("#")
          line = line.split("#", 2)[0].to_s
          ["[", "]", "(", ")", ".", "="].each { |c| line = line.gsub(c, " ") }
          kept << line.gsub(":", "")
        end
        autocomplete_filter_methods(kept.join("\n").split(" "), *AUTOCOMPLETE_WORD_IGNORES)
      end

      def autocomplete_decimal?(name)
        digits = name.start_with?("-") ? name[1..-1] : name
        !digits.empty? && digits.each_char.all? { |c| c >= "0" && c <= "9" }
      end
    end
  end
end
