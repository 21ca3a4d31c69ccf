# nil_class_false_class.rb - the nil that reading an unset property of args.state answers is
# armed for one call: the next method called on it creates the property as a new entity and
# forwards the call there, so args.state.player.x = 10 works before player was ever set.
# The coercion disarms itself after that one call; calls with more than one argument and
# repeated coerced calls on one entity raise instead of hiding a bug.

# Receives the calls nil forwards once the coercion is disarmed, so that nil's errors are
# reported the same way as any other object's.
class NIL
end

class TrueClass
  include ValueType
end

class FalseClass
  include ValueType
end

module NilClassFalseClass
  def assign_method_missing(hash, name, counters)
    unassign_method_missing
    $nil_class_method_missing_assigned = true
    klass = self.class

    klass.send(:define_method, :__check_thrash__!) do |method, args|
      counters[method] ||= 0
      counters[method] += 1 unless method == :[] || method == :[]=
      stack = (caller || []).map { |l| "** #{l}" }.join("\n")
      if counters[method] == 4
        if hash[name].nil?
          log("* WARNING: Method invocation on a nil value detected.\n" \
              "The method #{method} with args #{args} was invoked on #{name} within args.state, but #{name} has a\n" \
              "value of nil (the invocation of #{method} was suppressed). Consider setting\n" \
              "a default value for #{name} to avoid null reference exceptions later on.\"\n" \
              "\n#{stack}\n")
        else
          at = ((caller || []).first || "").split(":in").first
          log("* WARNING: Method invocation on a nil value detected.\n" \
              "The method #{method} with args #{args} was invoked at #{at}, but the local variable has a\n" \
              "value of nil (the invocation of #{method} was suppressed). Consider setting\n" \
              "a default value for the local variable to avoid null reference exceptions later on.\"\n" \
              "\n#{stack}\n")
        end
      end
      if counters[method] > 5
        unassign_method_missing_and_raise("* ERROR:\n" \
          "The method #{method} was invoked on #{name} within args.state, but #{name} has\n" \
          "a value of nil. The temporary coersion of this nil value, has reached it's\n" \
          "invocation limit.\n" \
          "\n" \
          "Here are the details:\n" \
          "\n" \
          "#{hash}\n" \
          "\n" \
          "member: [#{method}]\n" \
          "attribute: [#{name}].\n" \
          "\n" \
          "Set a default value for this property.\n" \
          "\n", method)
      end
      nil
    end

    klass.send(:define_method, :method_missing) do |method, *args|
      if args.length >= 2
        unassign_method_missing_and_raise("* ERROR:\nUndefined method for #{self.class}. Method: #{method}.\n\n", method)
      end
      __check_thrash__!(method, args)
      unassign_method_missing
      if name.to_s == method.to_s.chomp("=")
        hash[name] = args[0]
        return args[0]
      end
      if method == :[] && hash[name].nil? && !args[0].is_a?(Symbol)
        puts "* ERROR: Ambiguous indexor invocation.\n" \
             "I can't initialize ~:#{name}~ with a default value on your behalf because I don't know if\n" \
             "the property is meant to represent an ~Array~ or a ~Hash~. Please initialize ~.:#{name}~\n" \
             "with a default value.\n" \
             "\n" \
             "The indexor function\n" \
             "  :[]\n" \
             "with argument(s)\n" \
             "  #{args.join(', ')}\n" \
             "was invoked on an Entity with an uninitialized property named\n" \
             "  ~.#{name}~\n" \
             "** EXAMPLE:\n" \
             "#+begin_src\n" \
             "  # example initialization to an ~Array~\n" \
             "  args.state.[...].#{name} ||= []\n" \
             "\n" \
             "  # example initialization to a ~Hash~\n" \
             "  args.state.[...].#{name} ||= {}\n" \
             "\n" \
             "  # example initialization to a ~Entity~\n" \
             "  args.state.[...].#{name} ||= args.state.new_entity(:#{name})\n" \
             "#+end_src\n"
        return method_missing(method, *args)
      end
      hash[name] = Vyr::OpenEntity.new(name) if hash[name].nil?
      hash[name].send(method, *args)
    end
    nil
  end

  def unassign_method_missing
    return nil unless $nil_class_method_missing_assigned
    self.class.send(:define_method, :method_missing) do |method, *args|
      NIL.send(:method_missing, method, *args)
    end
    $nil_class_method_missing_assigned = false
    nil
  end

  def unassign_method_missing_and_raise(error, method)
    return nil unless $nil_class_method_missing_assigned
    unassign_method_missing
    raise NoMethodError.new(error, method)
  end

  def __check_thrash__!(method, args)
    $check_thrash_help_message_debounce ||= 0
    if $check_thrash_help_message_debounce <= 0
      at = ((caller || []).first || "").split(":in").first
      log("* WARNING: Method invocation on a nil value detected.\n" \
          "The method #{method} with args #{args} was invoked at #{at}, but the local variable has a\n" \
          "value of nil (the invocation of #{method} was suppressed). Consider setting\n" \
          "a default value for the local variable to avoid null reference exceptions later on.\"\n")
      $check_thrash_help_message_debounce = 60
    else
      $check_thrash_help_message_debounce -= 1
    end
    nil
  end

  def feels_like_an_array?(name, args)
    (name == :at && args.length == 1) || ARRAY_WHITELIST.include?(name)
  end

  def feels_like_a_hash?(name, args)
    return true if name == :fetch && args.length == 1
    nil
  end
end

class NilClass
  include NilClassFalseClass
end

class FalseClass
  include NilClassFalseClass
end
