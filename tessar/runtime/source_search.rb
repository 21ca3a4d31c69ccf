# runtime/source_search.rb - the search of the game's own sources that help texts and
# method-missing reports point developers to, the console's global-variable reader, the
# globals scripts should not see, and Vyr::Private, which hides an object from introspection.
module Vyr
  class Runtime
    module SourceSearch
      SEARCH_FILES = ["app/main.rb", "app/tests.rb", "app/test.rb"].freeze

      def grep_source(*strings_with_recommendations)
        pairs = strings_with_recommendations
        if pairs.empty?
          return "No search parameters were provided. The request to search came from #{self.class} with value #{self}."
        end
        files = SEARCH_FILES + (@required_files || [])
        lines = files.map { |file| grep_source_file(file, *pairs) }.flatten
        if lines.empty?
          words = pairs.map { |word, _| word.to_s }.reject { |word| ignore_search_term?(word) }
          lines << "No line of the game's files holds #{words.map { |w| w.inspect }.join(" or ")}." unless words.empty?
        end
        "Here is a search of the source code:\n\n#{lines.join("\n")}\n\n#{grep_source_help(pairs)}"
      end

      def grep_source_file(file, *strings_with_recommendations)
        return [] unless file.to_s.end_with?(".rb")
        source = @ffi_file.read(file.to_s)
        return [] unless source.is_a?(String)
        results = []
        source.split("\n").each_with_index do |line, index|
          number = index + 1
          text = grep_source_single_blanks(line)
          strings_with_recommendations.each do |word, recommendation|
            next if ignore_search_term?(word)
            next unless text.include?(word.to_s)
            results << "#{file}, line #{number}: #{line.strip}"
            rec = recommendation.to_s
            results << "  recommendation: #{rec} (#{word}, #{number})" unless rec.empty?
          end
        end
        results.uniq
      end

      def ignore_search_term?(word)
        word = (word || "").to_s
        return true if word.length < 3
        word.split(".").join == "state"
      end

      # Only a global's name is evaluated: letters, digits and "_", not starting with a digit.
      # Anything else would let the text after the name run as code.
      def __global_variable_get__(name)
        name = name.to_s
        return "" unless grep_source_global_name?(name)
        eval("$__g__ = $#{name}")
        value = $__g__
        $__g__ = nil
        value.to_s
      rescue Exception
        $__g__ = nil
        ""
      end

      private

      # The help that follows a search is shown once.
      def source_search_init
        @grep_source_help_shown = nil
      end

      # Every run of blanks becomes one blank, so "x  =" matches the search word "x =".
      def grep_source_single_blanks(line)
        text = line
        text = text.gsub("  ", " ") while text.include?("  ")
        text
      end

      def grep_source_help(pairs)
        return "" if @grep_source_help_shown
        @grep_source_help_shown = true
        written = pairs.map { |word, recommendation| "[#{word.to_s.inspect}, #{recommendation.to_s.inspect}]" }.join(", ")
        ("\nYou can re-run this search by typing the following code into the\n" \
         "Tessaroven Vyr Console:\n\n" \
         "$vyr.grep_source #{written}\n\n" \
         "In the game, press one of these [`] [~] [²] [^] [º] [§] to open the Console.\n\n").strip
      end

      def grep_source_global_name?(name)
        return false if name.empty?
        first = name[0]
        return false if first >= "0" && first <= "9"
        name.each_char.all? do |c|
          (c >= "a" && c <= "z") || (c >= "A" && c <= "Z") || (c >= "0" && c <= "9") || c == "_"
        end
      end
    end
  end

  # Include it to hide a class's objects from introspection: the console and the reports then
  # list no methods or variables for them.
  module Private
    def methods(*)
      []
    end

    def private_methods(*)
      []
    end

    def protected_methods(*)
      []
    end

    def public_methods(*)
      []
    end

    def callable_methods(*)
      []
    end

    def instance_variables
      []
    end

    def respond_to_missing?(*)
      false
    end

    def respond_to?(*)
      false
    end

    def method(*)
      nil
    end

    def matching_methods(*)
      nil
    end

    def singleton_methods(*)
      nil
    end
  end
end

# The interpreter's list without the runtime's own scratch globals. Defined once, so loading
# the library again does not wrap the method twice.
unless $object_global_variables_method_defined
  $object_global_variables_method_defined = true
  class Object
    alias_method :__interpreter_global_variables__, :global_variables

    def global_variables
      __interpreter_global_variables__ - [:$__g__, :$gdcf_fxacoh_pcfpud, :$object_global_variables_method_defined]
    end
  end
end
