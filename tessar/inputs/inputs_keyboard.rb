# inputs_keyboard.rb - args.inputs.keyboard: the key sets a game reads (key_down, key_held,
# key_up) and the keyboard's own record of the step, which the event bridge hands each press,
# release and typed text to and the runtime's step moves around the game's tick.
module Vyr
  # One set of keyboard key states (key_down, key_held or key_up). A key's value is false or
  # nil when not in the set, else the tick count at which it entered.
  class KeyboardKeys
    include Serialize
    include DirectionalAxes

    # The names the modifiers add to any key's own names.
    MODIFIER_NAMES = [:shift, :control, :alt, :meta].freeze

    KEY_NAMES = [:exclamation_point, :zero, :one, :two, :three, :four, :five, :six, :seven, :eight,
                 :nine, :backspace, :delete, :escape, :enter, :tab, :open_round_brace,
                 :close_round_brace, :open_curly_brace, :close_curly_brace, :open_square_brace,
                 :close_square_brace, :colon, :semicolon, :equal_sign, :hyphen, :space,
                 :dollar_sign, :double_quotation_mark, :single_quotation_mark, :backtick, :tilde,
                 :period, :comma, :pipe, :underscore, :a, :b, :c, :d, :e, :f, :g, :h, :i, :j, :k,
                 :l, :m, :n, :o, :p, :q, :r, :s, :t, :u, :v, :w, :x, :y, :z, :shift, :control,
                 :alt, :meta, :shift_left, :shift_right, :control_left, :control_right, :alt_left,
                 :alt_right, :meta_left, :meta_right, :home, :end, :left, :right, :up, :down,
                 :pageup, :pagedown, :char, :plus, :at, :forward_slash, :back_slash, :asterisk,
                 :less_than, :greater_than, :carat, :ampersand, :superscript_two, :circumflex,
                 :question_mark, :section_sign, :ordinal_indicator, :raw_key].freeze

    attr_reader(*KEY_NAMES)

    # Writing a key through its accessor can add a name, so the cached name list goes then.
    KEY_NAMES.each do |name|
      ivar = :"@#{name}"
      define_method("#{name}=") do |value|
        @scrubbed_ivars = nil unless instance_variable_defined?(ivar)
        instance_variable_set(ivar, value)
      end
    end

    # The order games see key names in (truthy_keys, serialization): the accessors, then the
    # two table names without one. The interpreter's own instance-variable order is not the
    # order keys were set in.
    KEY_ORDER = (KEY_NAMES + [:hash, :percent_sign]).freeze

    NAVIGATION_KEYS = [1073741898, 1073741901, 1073741903, 1073741904, 1073741905, 1073741906,
                       1073741899, 1073741902].freeze

    def self.shift_keys
      @shift_keys ||= begin
        table = { 96 => 126, 45 => 95, 39 => 34, 49 => 33, 50 => 64, 51 => 35, 52 => 36, 53 => 37,
                  54 => 94, 55 => 38, 56 => 42, 57 => 40, 48 => 41, 59 => 58, 61 => 43, 91 => 123,
                  93 => 125, 92 => 124, 47 => 63, 46 => 62, 44 => 60 }
        (97..122).each { |c| table[c] = c - 32 }
        table
      end
    end

    def self.char_to_method_hash
      @char_to_method_hash ||= begin
        t = {}
        (65..90).each { |c| t[c.chr] = [(c + 32).chr.to_sym] }
        t[33.chr] = [:exclamation_point]
        [:zero, :one, :two, :three, :four, :five, :six, :seven, :eight, :nine].each_with_index do |n, i|
          t[(48 + i).chr] = [n]
        end
        { 8 => :backspace, 27 => :escape, 13 => :enter, 9 => :tab, 40 => :open_round_brace,
          41 => :close_round_brace, 123 => :open_curly_brace, 125 => :close_curly_brace,
          91 => :open_square_brace, 93 => :close_square_brace, 58 => :colon, 59 => :semicolon,
          61 => :equal_sign, 45 => :hyphen, 32 => :space, 36 => :dollar_sign,
          34 => :double_quotation_mark, 39 => :single_quotation_mark, 96 => :backtick, 126 => :tilde,
          46 => :period, 44 => :comma, 124 => :pipe, 95 => :underscore, 35 => :hash, 43 => :plus,
          64 => :at, 47 => :forward_slash, 92 => :back_slash, 42 => :asterisk, 60 => :less_than,
          62 => :greater_than, 94 => :circumflex, 38 => :ampersand, 63 => :question_mark,
          37 => :percent_sign }.each { |c, n| t[c.chr] = [n] }
        t[utf_8_char(178)] = [:superscript_two]
        t[utf_8_char(167)] = [:section_sign]
        t[utf_8_char(186)] = [:ordinal_indicator]
        { 1073741898 => [:home], 1073741901 => [:end], 1073741903 => [:right], 1073741904 => [:left],
          1073741905 => [:down], 1073741906 => [:up], 1073741899 => [:pageup],
          1073741902 => [:pagedown], 127 => [:delete],
          1073742049 => [:shift_left, :shift], 1073742053 => [:shift_right, :shift],
          1073742048 => [:control_left, :control], 1073742052 => [:control_right, :control],
          1073742050 => [:alt_left, :alt], 1073742054 => [:alt_right, :alt],
          1073742051 => [:meta_left, :meta], 1073742055 => [:meta_right, :meta] }.each { |k, v| t[k] = v }
        t
      end
    end

    def self.method_to_key_hash
      @method_to_key_hash ||= begin
        t = {}
        char_to_method_hash.each do |key, names|
          entry = { char_or_raw_key: key }
          if key.is_a?(Integer)
            entry[:raw_key] = key
            entry[:string_representation] = "raw_key == #{key}"
          else
            entry[:char] = key
            entry[:string_representation] = "\"#{key.strip}\""
          end
          names.each { |n| t[n] = entry }
        end
        t
      end
    end

    # Whether name is one of the keyboard's key names (an accessor or a name of the table).
    def self.key_name?(name)
      @key_names ||= (KEY_ORDER + method_to_key_hash.keys).map { |n| [n, true] }.to_h
      @key_names.key?(name)
    end

    # The instance variable that holds a key name's value, as a Symbol made once per name.
    def self.ivar_of(name)
      (@ivar_of ||= {})[name] ||= "@#{name}".to_sym
    end

    # Whether the name is in this set now, read without walking the set.
    def __in__?(name)
      instance_variable_get(KeyboardKeys.ivar_of(name)) ? true : false
    end

    def self.utf_8_char(raw_key)
      case raw_key
      when 178 then "²"
      when 167 then "§"
      when 186 then "º"
      else raw_key.chr
      end
    end

    # Num Lock, Caps Lock, AltGr's mode and Scroll Lock (KMOD_NUM, KMOD_CAPS, KMOD_MODE,
    # KMOD_SCROLL): states the modifier mask carries that are no keys held with this one.
    LOCK_MODIFIERS = 0x1000 | 0x2000 | 0x4000 | 0x8000

    # The shifted character only when Shift alone is held: with Control or Alt the key keeps
    # its own. The lock states are left out of that test, so Shift+1 still gives "!" with Num
    # Lock on (as it is by default on many desktops).
    def self.char_with_shift(raw_key, modifier)
      return nil unless raw_key >= 0 && raw_key <= 255
      held = modifier & ~LOCK_MODIFIERS
      return utf_8_char(raw_key) unless held == 1 || held == 2 || held == 3
      shifted = shift_keys[raw_key]
      shifted ? shifted.chr : raw_key.chr
    end

    def self.char_to_method(char, int = nil)
      names = char_to_method_hash[char] || char_to_method_hash[int]
      return names.dup if names
      [char.to_sym]
    end

    def self.sdl_to_key(raw_key, modifier)
      accepted = (raw_key >= 0 && raw_key <= 255) || NAVIGATION_KEYS.include?(raw_key) ||
                 (raw_key >= 1073742048 && raw_key <= 1073742055)
      return nil unless accepted
      names = char_to_method(char_with_shift(raw_key, modifier), raw_key)
      names << :alt if modifier & (0x100 | 0x200) != 0
      names << :meta if modifier & (0x400 | 0x800) != 0
      names << :control if modifier & (0x40 | 0x80) != 0
      names << :shift if modifier & (1 | 2) != 0
      names
    end

    def set(collection, value = true)
      return nil if collection.nil? || collection.empty?
      value = Kernel.tick_count if value == true
      collection.each do |name|
        text = name.to_s
        next if text.strip.empty?
        begin
          ivar = "@#{text}"
          # Only a name not seen before changes the cached name list (a cleared key is false,
          # not gone): rebuilding it at every set cost each key event a walk of every name.
          @scrubbed_ivars = nil unless instance_variable_defined?(ivar)
          instance_variable_set(ivar, value)
        rescue Exception
          raise "* ERROR:\nAttempted to set the a key on the Tessaroven Vyr's Keyboard data\n" \
                "structure, but the property isn't available for raw_key #{@raw_key} #{text}.\n\n" \
                "You should contact Tessaroven and tell them to associate the raw_key #{@raw_key}\n" \
                "with a friendly property name (we are open to suggestions if you have any).\n" \
                "[Vyr::KeyboardKeys#set, Vyr::KeyboardKeys#char_to_method]\n\n"
        end
      end
      nil
    end

    def clear_key(key)
      ivar = "@#{key.to_s.without_ending_bang}"
      @scrubbed_ivars = nil unless instance_variable_defined?(ivar)
      instance_variable_set(ivar, false)
    end

    def get(collection)
      return [] if collection.nil? || collection.empty?
      collection.map do |name|
        plain = name.to_s.without_ending_bang.to_sym
        value = instance_variable_get("@#{plain}")
        clear_key(plain) if name.to_s.end_with_bang?
        [plain, value]
      end
    end

    def all
      __names_and_ivars__.map { |name, _| name }
    end

    def truthy_keys
      truthy = []
      __names_and_ivars__.each { |name, ivar| truthy << name if instance_variable_get(ivar) }
      truthy
    end

    # The names set so far in the order games see them, each with its instance variable's
    # Symbol, made again only when a new name is set: the key sets are read at every key event.
    def __names_and_ivars__
      @scrubbed_ivars ||= begin
        ivars = instance_variables.reject { |iv| iv == :@all || iv == :@scrubbed_ivars }
        by_name = {}
        ivars.each { |iv| by_name[iv.to_s[1..-1].to_sym] = iv }
        KEY_ORDER.select { |name| by_name.key?(name) }.map { |name| [name, by_name.delete(name)] } +
          by_name.to_a
      end
    end

    def all?(keys)
      values = keys.map { |k| instance_variable_get("@#{k.to_s.without_ending_bang}") }
      return false unless values.all?
      keys.each { |k| clear_key(k) if k.to_s.end_with_bang? }
      true
    end

    def any?(keys)
      values = keys.map { |k| instance_variable_get("@#{k.to_s.without_ending_bang}") }
      return false unless values.any?
      keys.each { |k| clear_key(k) if k.to_s.end_with_bang? }
      true
    end

    # The names stay the same (a cleared key is false, not gone), so the cached list holds.
    def clear
      truthy_keys.each { |name| instance_variable_set("@#{name}", false) }
    end

    def method_missing(name, *args, &block)
      plain = name.to_s.without_ending_bang.to_sym
      table = KeyboardKeys.method_to_key_hash
      if table[plain]
        begin
          define_singleton_method(name) do
            value = instance_variable_get("@#{plain}")
            clear_key(plain)
            value
          end
          return send(name)
        rescue Exception => e
          log_important("* ERROR:\nDefining the key reader #{name} on Vyr::KeyboardKeys failed: #{e}\n")
        end
      end
      listing = table.map { |n, e| "** :#{n} #{e[:string_representation]}" }.join("\n")
      similar = table.select { |n, _| n.to_s[0, 2] == plain.to_s[0, 2] }
                     .map { |n, e| ":#{n} (#{e[:string_representation]})" }.join(", ")
      raise NoMethodError.new("* ERROR:\n#{listing}\n\nThere is no key on the keyboard called :#{name}. Did you mean #{similar}?.\n" \
                              "Full list of available keys =:points_up:=.\n", name)
    end

    def serialize
      h = {}
      all.each do |name|
        value = instance_variable_get("@#{name}")
        h[name] = value.is_a?(ValueType) ? value : value.serialize if value
      end
      h[:truthy_keys] = truthy_keys
      h
    end
  end

  # The keyboard of args.inputs, and the record of a step's key input: the event bridge hands
  # it each press, release and typed text, the runtime's step moves its key sets before and
  # after the game's tick, and the console reads the step's events from it. Replayed events
  # come through the same bridge, so a replay meets the key sets as the recording did.
  class Keyboard
    EVENTS_PER_STEP = 256

    # The codes of the modifier keys, the only keys that own the modifiers' names.
    MODIFIER_KEY_CODES = (1073742048..1073742055).freeze

    attr_accessor :key_down, :key_held, :key_up, :has_focus

    def initialize
      @key_down = KeyboardKeys.new
      @key_held = KeyboardKeys.new
      @key_up = KeyboardKeys.new
      @has_focus = false
      # Key code => every name the key set while down: its press's and its repeats'.
      @names_at_press = {}
      # The names of keys pressed and released before the game's tick saw them, which reach
      # key_up after that tick.
      @taps = []
      # The step's presses and releases ([:down or :up, the key's names]) and typed texts
      # ([:text, the String]) in the order they came; at most EVENTS_PER_STEP of them.
      @events = []
    end

    def left
      @key_up.left || @key_held.left || a
    end

    def right
      @key_up.right || @key_held.right || d
    end

    def up
      @key_up.up || @key_held.up || w
    end

    def down
      @key_up.down || @key_held.down || s
    end

    def left_arrow
      @key_up.left || @key_held.left
    end

    def right_arrow
      @key_up.right || @key_held.right
    end

    def up_arrow
      @key_up.up || @key_held.up
    end

    def down_arrow
      @key_up.down || @key_held.down
    end

    def p
      @key_down.p || @key_held.p
    end

    def clear
      @key_down.clear
      @key_held.clear
      @key_up.clear
      @taps.clear
      @events.clear
    end

    def key
      down = @key_down.truthy_keys
      held = @key_held.truthy_keys
      { down: down, held: held, down_or_held: (down + held).uniq, up: @key_up.truthy_keys }
    end

    def keys
      key
    end

    def serialize
      { key_up: @key_up.serialize, key_held: @key_held.serialize, key_down: @key_down.serialize,
        has_focus: @has_focus }
    end

    def inspect
      serialize.to_s
    end

    def to_s
      serialize.to_s
    end

    # The runtime's own moves of the step, below: games read the key sets.

    # A key owns every name it set while down, its press and its repeats: a modifier pressed
    # during the hold makes the repeats of 1 say exclamation_point and shift, and the release
    # must clear those as well as one. A repeat presses no name already held.
    def __press__(raw_key, modifier)
      names = __named_keys__(raw_key, modifier)
      return nil unless names
      names = names.uniq
      owned = @names_at_press[raw_key]
      @names_at_press[raw_key] = owned ? (owned | names) : names
      @key_down.char = KeyboardKeys.char_with_shift(raw_key, modifier)
      @key_down.raw_key = raw_key
      # Pressed again after a tap in this step: the key is down now and held after the tick.
      @taps.reject! { |n| names.include?(n) }
      __add_event__(:down, names)
      @key_down.set(names.reject { |n| @key_held.__in__?(n) })
    end

    # The release reports every name its key owned in key_up, and clears from key_held those
    # no other key still down owns: shift stays held while a Shift key is down, whatever else
    # is let go. A key pressed since the last tick is a tap: its names stay in key_down for
    # the tick, which would otherwise never see it, and reach key_up after.
    def __release__(raw_key, modifier)
      owned = @names_at_press.delete(raw_key)
      names = owned || __named_keys__(raw_key, modifier)
      return nil unless names
      names = names.uniq
      kept = __names_owned_by_keys_down__
      __disown_modifier_names__(names - kept) if MODIFIER_KEY_CODES.include?(raw_key)
      __add_event__(:up, names)
      names.each do |name|
        if kept.include?(name)
          @key_up.set([name])
        elsif @key_down.__in__?(name)
          @taps << name unless @taps.include?(name)
        else
          @key_held.clear_key(name)
          @key_up.set([name])
        end
      end
      nil
    end

    # Text typed in the step, in its place among the presses and releases.
    def __typed__(text)
      __add_event__(:text, text)
    end

    # Before the game's tick: a key released since the last tick is not held in this one,
    # unless a key still down owns the name (shift, while a Shift key is down). A press that
    # followed the release in the same step stays in key_down.
    def __before_tick__
      released = @key_up.truthy_keys - __names_owned_by_keys_down__
      released.each { |name| @key_held.clear_key(name) }
    end

    # After the game's tick: a key pressed in the step is held from the next one on, unless
    # it was let go already: such a tap goes up in the next step and is never held.
    def __after_tick__
      down = @key_down.truthy_keys
      down.each { |name| @key_down.clear_key(name) }
      @key_held.set(down - @taps)
      @key_up.clear
      @key_up.set(@taps)
      @taps.clear
      @events.clear
    end

    # Input of the step dropped before a game saw it (a recording about to start): keys
    # pressed or released in it, its taps and its events. Keys held stay held.
    def __forget_step__
      @key_down.clear
      @key_up.clear
      @taps.clear
      @events.clear
    end

    # The step's events for the console, which acts on every one in the order they came.
    # Without the bridge's record of the order (keys set directly), the text comes first,
    # then each key down in the set with the modifiers down with it, then those up.
    def __step_events__(text)
      return @events unless @events.empty?
      events = text.map { |t| [:text, t] }
      down = @key_down.truthy_keys - [:char, :raw_key]
      modifiers = down & KeyboardKeys::MODIFIER_NAMES
      (down - modifiers).each { |name| events << [:down, [name] + modifiers] }
      events << [:up, @key_up.truthy_keys]
    end

    # The console took the text typed in the step for its toggle key.
    def __drop_typed__
      @events.reject! { |kind, _| kind == :text }
    end

    def __add_event__(kind, value)
      @events << [kind, value] if @events.length < EVENTS_PER_STEP
    end

    # The names keys still down own. Shift, control, alt and meta are owned by the modifier
    # keys alone: another key carries them only while the modifier is down.
    def __names_owned_by_keys_down__
      owned = []
      @names_at_press.each do |code, names|
        owned.concat(MODIFIER_KEY_CODES.include?(code) ? names : names - KeyboardKeys::MODIFIER_NAMES)
      end
      owned
    end

    # A modifier let go takes its name from the keys still down, whose release then does not
    # report it again.
    def __disown_modifier_names__(names)
      gone = names & KeyboardKeys::MODIFIER_NAMES
      return if gone.empty?
      @names_at_press.keys.each do |code|
        next if MODIFIER_KEY_CODES.include?(code)
        @names_at_press[code] -= gone
      end
    end

    # The key names of a key code, without those the keyboard has no name for (the letters of
    # other layouts, say): such a key still reaches the game as key_down.char and as text, and
    # is reported once instead of failing on every press.
    def __named_keys__(raw_key, modifier)
      names = KeyboardKeys.sdl_to_key(raw_key, modifier)
      return nil unless names
      unnamed = names.reject { |n| KeyboardKeys.key_name?(n) }
      return names if unnamed.empty?
      log_once(:keyboard_unnamed_key, raw_key,
               "* WARNING:\nThe key with raw_key #{raw_key} has no name on the Tessaroven Vyr's Keyboard data structure,\n" \
               "so it is left out of ~key_down~, ~key_held~ and ~key_up~.\n" \
               "Read it through ~args.inputs.keyboard.key_down.char~ or ~args.inputs.text~ instead.\n")
      names - unnamed
    end

    include DirectionalInputHelperMethods
  end
end
