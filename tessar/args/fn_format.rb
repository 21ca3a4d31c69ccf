# fn_format.rb - the runtime's pretty printer on Vyr::Fn (Object#pretty_format and the console
# use it): a compact bracketed form of nested Hashes, Arrays and entities, and a verbose Org
# outline (headings and property drawers). A Hash or Array met again inside itself is written
# as {...} or [...], as inspect does, instead of recursing without end.
module Vyr
  class Fn
    def self.pretty_format(o)
      text = if o.is_a?(Hash)
               pretty_format_hash(o, [])
             elsif o.is_a?(Vyr::OpenEntity)
               pretty_format_hash(o.as_hash, [])
             elsif o.is_a?(Array)
               pretty_format_array(o, [])
             else
               o.to_s
             end
      "\n" + text.strip
    end

    def self.pretty_print(o)
      puts pretty_format(o)
      nil
    end

    def self.__seen__(seen, o)
      seen.any? { |s| s.equal?(o) }
    end

    # indentation_stack holds the widths of the enclosing levels; each line after the first
    # is indented by their sum. seen holds the containers being written (for cycles).
    def self.pretty_format_hash(hash, indentation_stack, seen = [])
      seen << hash
      indentation_stack << 1
      out = "{"
      last = hash.values.length - 1
      hash.each_with_index do |(k, v), index|
        out << " " * Vyr::Fn.add(indentation_stack) unless index == 0
        key = k.is_a?(Symbol) ? ":#{k}" : k.to_s
        out << key << " "
        if v.is_a?(String)
          out << "\"#{v}\""
        elsif v.is_a?(Symbol)
          out << ":#{v}"
        elsif v.is_a?(Hash) && __seen__(seen, v)
          out << "{...}"
        elsif v.is_a?(Array) && __seen__(seen, v)
          out << "[...]"
        elsif v.is_a?(Hash) || v.is_a?(Array)
          indentation_stack << key.length + 1
          out << (v.is_a?(Hash) ? pretty_format_hash(v, indentation_stack, seen) : pretty_format_array(v, indentation_stack, seen))
          indentation_stack.pop
        else
          out << v.to_s
        end
        out << "\n" unless index == last
      end
      out << "}"
      indentation_stack.pop
      seen.pop
      out
    end

    # Nested Arrays are written with to_s; Hashes recursively.
    def self.pretty_format_array(array, indentation_stack, seen = [])
      seen << array
      indentation_stack << 1
      out = "["
      last = array.length - 1
      array.each_with_index do |e, index|
        if e.is_a?(Hash)
          out << (__seen__(seen, e) ? "{...}" : pretty_format_hash(e, indentation_stack, seen))
        elsif e.is_a?(Array) && __seen__(seen, e)
          out << "[...]"
        else
          out << e.to_s
        end
        out << "\n" << " " * Vyr::Fn.add(indentation_stack) unless index == last
      end
      out << "]"
      indentation_stack.pop
      seen.pop
      out
    end

    def self.pretty_format_verbose(o)
      __org_s__(__object_to_org__(o))
    end

    def self.pretty_print_verbose(o)
      puts pretty_format_verbose(o)
      puts o.to_s
      o
    end

    # The tree the verbose outline is written from: one Hash per value with its level, path
    # (keys and indices from :self) and type, entries of type :kvp or :array_entry for the
    # children, and :string leaves.
    def self.__object_to_org__(o, opts = {}, seen = [])
      opts[:level] ||= 0
      opts[:path] ||= [:self]
      opts[:path_s] ||= "self"
      level = opts[:level]
      path = opts[:path]
      path_s = opts[:path_s]
      entity = o.is_a?(Vyr::OpenEntity) || o.is_a?(Vyr::StrictEntity)
      if (o.is_a?(Hash) || entity) && __seen__(seen, o)
        return { level: level, type: :string, contents: "{...}" }
      elsif o.is_a?(Array) && __seen__(seen, o)
        return { level: level, type: :string, contents: "[...]" }
      end

      if o.is_a?(Hash) || entity
        seen << o
        pairs = o
        if entity
          pairs = o.as_hash
          # A strict entity answers itself as its Hash; its properties come from to_hash.
          pairs = pairs.to_hash unless pairs.is_a?(Hash)
        end
        type = entity ? :entity : (o.class.name || o.class.to_s).downcase.to_sym
        org = { path: path, path_s: path_s, level: level, type: type, length: pairs.length, contents: [] }
        pairs.each do |k, v|
          child_path = path + [k]
          child_path_s = entity ? "#{path_s}.#{k}" : "#{path_s}[:#{k}]"
          child = __object_to_org__(v, { level: level + 1, path: child_path, path_s: child_path_s }, seen)
          org[:contents] << { level: level + 1, path: child_path, path_s: child_path_s, type: :kvp, key: k,
                              contents: child[:type] == :string ? child[:contents] : child }
        end
        seen.pop
        org
      elsif o.is_a?(Array)
        seen << o
        org = { level: level, path: path, path_s: path_s, type: :array, length: o.length, contents: [] }
        o.each_with_index do |v, i|
          child_path = path + [i]
          child_path_s = "#{path_s}[#{i}]"
          child = __object_to_org__(v, { level: level + 1, path: child_path, path_s: child_path_s }, seen)
          org[:contents] << { level: level + 1, path: child_path, path_s: child_path_s, type: :array_entry, index: i,
                              contents: child[:type] == :string ? child[:contents] : child }
        end
        seen.pop
        org
      elsif (o.class.name || o.class.to_s).include?("Vyr::") && o.respond_to?(:serialize)
        return { level: level, type: :string, contents: "{...}" } if __seen__(seen, o)
        seen << o
        org = __object_to_org__(o.serialize, opts, seen)
        seen.pop
        org
      else
        { level: level, type: :string, contents: o.to_s }
      end
    end

    # Writes the tree as an Org outline into aggregate and answers it. Types other than the
    # ones __object_to_org__ makes for plain Hashes, entities, Arrays and leaves raise, so a
    # Hash subclass such as Vec2 (type :vec2) cannot be written.
    def self.__org_s__(org, aggregate = nil)
      aggregate ||= ""
      n = org[:level] + 1
      stars = "#{'*' * n} "
      spaces = " " * (n + 1)
      case org[:type]
      when :kvp, :array_entry
        if org[:type] == :kvp
          aggregate << "#{stars}#{org[:key]}\n"
        else
          aggregate << "#{stars}[#{org[:index]}]\n"
        end
        aggregate << "#{spaces}:PROPERTIES:\n"
        aggregate << "#{spaces}:path: #{org[:path_s]}\n"
        aggregate << "#{spaces}:key: #{org[:key]}\n" if org[:type] == :kvp
        contents = org[:contents]
        if contents.is_a?(Hash)
          aggregate << "#{spaces}:value: #{contents[:type]}\n"
          aggregate << "#{spaces}:END:\n"
          __org_s__(contents, aggregate)
        else
          aggregate << "#{spaces}:value: #{contents}\n"
          aggregate << "#{spaces}:END:\n"
        end
      when :string
        aggregate << "#{stars}#{org[:contents]}\n"
      when :array, :hash, :entity
        title = { array: "Array", hash: "Hash", entity: "Entity" }[org[:type]]
        aggregate << "#{stars}#{title} (#{org[:path_s]})\n"
        aggregate << "#{spaces}:PROPERTIES:\n"
        aggregate << "#{spaces}:path: #{org[:path_s]}\n"
        aggregate << "#{spaces}:length: #{org[:length]}\n"
        aggregate << "#{spaces}:END:\n"
        org[:contents].each { |entry| __org_s__(entry, aggregate) }
      else
        raise "#{org} not recognized."
      end
      aggregate
    end
  end
end
