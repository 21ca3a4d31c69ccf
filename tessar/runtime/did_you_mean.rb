# runtime/did_you_mean.rb - the suggestions of the method-missing reports: methods of the
# receiver whose names share the longest possible prefix with the mistyped name, for the
# whole name and for each of its words.
module Vyr
  class Runtime
    module DidYouMean
      # Names of 3 characters or fewer find nothing: too many methods would match.
      def grep_did_you_mean_recommendations(instance, method)
        name = method.to_s
        names = instance.methods.map { |m| m.to_s }
        while name.length > 3
          found = names.select { |m| m.start_with?(name) }
          return found.sort.map { |m| m.to_sym } unless found.empty?
          name = name[0..-2]
        end
        []
      end

      def grep_did_you_mean(instance, method, prefix = "")
        found = [grep_did_you_mean_recommendations(instance, method)]
        method.to_s.split("_").each { |part| found << grep_did_you_mean_recommendations(instance, part) }
        found = found.flatten.uniq
        return "" if found.empty?
        "Here's a list of methods that kind of look like :#{method}.\n" \
        "#{found.map { |m| "#{prefix}:#{m}" }.join(', ')}\n".strip
      end

      def autocomplete_methods
        __custom_object_methods__ - Vyr::Runtime::Deprecated.instance_methods
      end
    end
  end
end
