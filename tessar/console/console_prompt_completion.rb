# console_prompt_completion.rb - Tab completion at the console's prompt. The first Tab prints
# the names that the object before the last "." answers (Vyr::ConsoleEvaluator's when there is
# no ".") starting with the typed prefix, as a table; each further Tab puts the next of them
# into the prompt, wrapping. Any edit forgets the completion (the prompt's reset_autocomplete).
# Evaluating the text before the "." is safe here: it is the developer's own command.
module Vyr
  class Console
    class Prompt
      def autocomplete
        if @last_autocomplete_prefix.nil?
          autocomplete_first_tab
        else
          autocomplete_next_candidate
        end
        nil
      rescue Exception => e
        puts "* BUG: Tab autocompletion failed. Let us know about this.\n#{e}"
        nil
      end

      # Prints the items as a table of right-aligned cells, as many to a row as fit the
      # console's width (at least one, so a very long name still gets a row of its own).
      def pretty_print_strings_as_table(items)
        items = items.map { |i| i.to_s }
        if items.empty?
          puts "+--------+"
          puts "| (none) |"
          puts "+--------+"
          return nil
        end
        longest = items.map { |i| i.length }.max
        cell_width = longest + 2
        columns = (console_text_width || 80).to_i.idiv(cell_width + 2)
        columns = items.length if columns > items.length
        columns = 1 if columns < 1
        separator = ("+" + "-" * cell_width) * columns + "+"
        items.each_slice(columns) do |group|
          puts separator
          row = "|"
          columns.times do |i|
            item = group[i] || ""
            row << " " * (longest - item.length) << " " << item << " |"
          end
          puts row.gsub("  |  ", "     ")
        end
        puts separator
        nil
      end

      private

      # Remembers the prefix and the text up to the last "." (the base every candidate is put
      # after, kept so that a dotted candidate doesn't move the base for the next Tab).
      def autocomplete_first_tab
        input = current_input_str
        dot = input.rindex(".")
        @autocomplete_base = dot ? input[0..dot] : ""
        prefix = dot ? input[(dot + 1)..-1] : input
        begin
          candidates = autocomplete_candidates(@autocomplete_base, prefix)
        rescue SyntaxError
          # Half a line often doesn't parse yet: it offers nothing, and that is no fault.
          return
        end
        @last_autocomplete_prefix = prefix
        @next_candidate_index = 0
        puts "* AUTOCOMPLETE CANDIDATES: #{input}.."
        pretty_print_strings_as_table(candidates)
      end

      def autocomplete_next_candidate
        prefix = @last_autocomplete_prefix
        base = @autocomplete_base || ""
        candidates = autocomplete_candidates(base, prefix)
        return if candidates.empty?
        index = @next_candidate_index.to_i % candidates.length
        candidate = candidates[index]
        candidate = "#{candidate[0..-2]} = " if autocomplete_setter?(candidate)
        # Setting the text is an edit, which forgets the completion: carry it over.
        self.current_input_str = base + candidate
        @autocomplete_base = base
        @last_autocomplete_prefix = prefix
        @next_candidate_index = (index + 1) % candidates.length
      end

      def autocomplete_candidates(base, prefix)
        receiver = autocomplete_receiver(base)
        receiver.autocomplete_methods.map { |m| m.to_s }.select { |m| m.start_with?(prefix) }
      end

      # The value of the text before the last ".", evaluated where console commands run, with
      # the local variables earlier commands left; nil for a name that isn't there.
      def autocomplete_receiver(base)
        return Vyr::ConsoleEvaluator if base.empty?
        text = base[0..-2]
        evaluator = Vyr::ConsoleEvaluator
        lines = []
        if evaluator.respond_to?(:locals)
          evaluator.locals.keys.each do |name|
            lines << "#{name} = locals[:#{name}]" if autocomplete_local_name?(name.to_s)
          end
        end
        lines << text
        evaluator.instance_eval(lines.join("\n"))
      rescue NameError
        nil
      rescue RuntimeError => e
        raise unless autocomplete_missing_name_report?(e.message.to_s)
        nil
      end

      # The runtime's report of a missing name (a NoMethodError, caught above) has one of these
      # texts; a game's own method_missing may raise one as a RuntimeError.
      def autocomplete_missing_name_report?(text)
        (text.start_with?("* ERROR - :") && text.include?(" method missing on ")) ||
          text.start_with?("* ERROR:\nUndefined method ")
      end

      def autocomplete_local_name?(name)
        return false if name.empty?
        first = name[0]
        return false unless first == "_" || (first >= "a" && first <= "z")
        name.each_char.all? { |c| c == "_" || (c >= "a" && c <= "z") || (c >= "A" && c <= "Z") || (c >= "0" && c <= "9") }
      end

      # x= is a setter; ==, <= and the like are operators.
      def autocomplete_setter?(name)
        return false unless name.length > 1 && name.end_with?("=")
        first = name[0]
        first == "_" || (first >= "a" && first <= "z") || (first >= "A" && first <= "Z")
      end
    end
  end
end
