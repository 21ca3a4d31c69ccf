# outputs_deprecated.rb - guards against older ways of filling the output collections
# (assigning a collection, +=, the static_background_color name): each puts a source search
# for the offending line into the console's prompt and raises an error naming the fix.
module Vyr
  module OutputsDeprecated
    def self.grep_command(*pairs)
      "$vyr.grep_source #{pairs.map { |p| p.inspect }.join(', ')}".split(" ").join(" ")
    end

    def self.raise_with_search(command, message)
      $vyr.console.set_command(command) if $vyr
      raise message
    end

    [:solids, :sprites, :lines, :labels, :borders, :primitives, :reserved, :static_triangles,
     :static_solids, :static_sprites, :static_lines, :static_labels, :static_borders,
     :static_primitives, :static_reserved].each do |prop|
      define_method("#{prop}=") do |*_|
        OutputsDeprecated.raise_with_search(
          OutputsDeprecated.grep_command([".#{prop} =", "remove assignment and use << or .clear instead."]),
          "* ERROR:\nThe #{prop} property on outputs no longer supports\n" \
          "reassignment. Please use the << operator instead. Or if you need to\n" \
          "clear it use the .clear method instead.\n\n")
      end
    end

    { static_background_color: :background_color,
      "static_background_color=": :"background_color=" }.each do |old, new|
      define_method(old) do |*_|
        search = old.to_s.end_with?("=") ? "#{old.to_s.chomp('=')} =" : old.to_s
        OutputsDeprecated.raise_with_search(
          OutputsDeprecated.grep_command([".#{search}", "property name changed to #{new}."]),
          "* ERROR:\nThe property outputs.#{old} has been renamed.\nUse outputs.#{new} instead.\n\n")
      end
    end
  end

  module FlatArrayDeprecated
    def +(_other)
      ref = reference_name
      OutputsDeprecated.raise_with_search(
        OutputsDeprecated.grep_command([".#{ref} +=", "change the += operator to <<."],
                                       [".#{ref} =", "remove assignment and use <<."],
                                       [".#{ref} +", "change + operator to <<."]),
        "* ERROR:\nThe + has been deprecated on the output collection\nnamed args.outputs.#{ref}.\n\n")
    end
  end

  class OutputsArray
    include FlatArrayDeprecated
  end

  class Outputs
    include OutputsDeprecated
  end
end
