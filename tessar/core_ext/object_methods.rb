# object_methods.rb - the names every object answers (the interpreter's Object and Kernel
# methods plus the runtime's own), so that help and the console's completion can show only
# the methods a game's class adds.
class Object
  OBJECT_METHOD_NAMES = [
    :define_singleton_method, :purge_class, :instance_of?, :raise_with_caller,
    :initialize_copy, :instance_variable_get, :format, :instance_variable_defined?,
    :instance_variable_set, :__printstr__, :instance_variables, :is_a?, :p, :kind_of?, :"==",
    :protected_methods, :private_methods, :help, :open, :"!=", :initialize, :object_id,
    :include, :Hash, :methods, :"!", :respond_to?, :yield_self, :send, :instance_eval, :then,
    :__method__, :custom_methods, :public_methods, :dig, :itself, :remove_instance_variable,
    :__id__, :raise, :instance_exec, :gets, :__send__, :local_variables, :tap, :class,
    :singleton_class, :defaults, :block_given?, :_inspect, :puts, :global_variables, :getc,
    :iterator?, :hash, :to_enum, :printf, :frozen?, :print, :srand, :freeze, :rand, :extend,
    :eql?, :equal?, :sprintf, :clone, :dup, :to_s, :piano_button, :inspect, :proc, :private,
    :available_notes, :Float, :protected, :tick, :render_score, :public, :enum_for,
    :__supports_ivars__?, :nil?, :fast_rand, :or, :and, :__caller_without_noise__,
    :__vyr_ruby_string_contains_source_file_path__?, :__pretty_print_exception__,
    :__vyr_ruby_source_files__, :String, :Array, :putsc, :render, :Integer,
    :queue_click_feedback, :here, :raise_method_missing_better_error, :input_mouse,
    :define_method, :method_missing, :lambda, :"===", :fail, :require, :__case_eqq, :caller,
    :numeric_or_default, :"!~", :calc, :class_defined?, :singleton_methods, :"`", :loop,
    :__object_methods__, :__custom_object_methods__, :"<", :"<=", :"<=>", :">", :">=",
    :__to_int, :__to_str, :alias_method, :ancestors, :append_features, :attr, :attr_accessor,
    :attr_reader, :attr_writer, :better_instance_information, :class_eval, :class_exec,
    :class_variable_defined?, :class_variable_get, :class_variable_set, :class_variables,
    :comment, :const_defined?, :const_get, :const_missing, :const_set, :constants, :eval,
    :exit, :extend_object, :extended, :f_or_default, :i_or_default, :include?, :included,
    :included_modules, :instance_method, :instance_methods, :log, :log_important, :log_info,
    :log_once, :log_once_info, :log_print, :metadata_object_id, :method, :method_defined?,
    :method_removed, :module_eval, :module_exec, :module_function, :name, :original_puts,
    :prepend, :prepend_features, :prepended, :primitive_marker,
    :raise_error_with_kind_of_okay_message, :raise_immediately, :remove_class_variable,
    :remove_const, :remove_method, :repl, :s_or_default, :serialize, :singleton_class?,
    :singleton_method, :sleep, :trace!, :undef_method, :usleep, :xrepl, :associate,
    :better_class_hierarchy_information, :id, :ios, :ios=, :log_black, :log_blue,
    :log_bright_black, :log_bright_blue, :log_bright_cyan, :log_bright_green,
    :log_bright_magenta, :log_bright_red, :log_bright_white, :log_bright_yellow, :log_cyan,
    :log_green, :log_magenta, :log_red, :log_reset_color, :log_white, :log_with_color,
    :log_yellow, :metadata, :metadata=, :autocomplete_methods, :attributes, :log_error
  ].freeze

  def __object_methods__
    OBJECT_METHOD_NAMES
  end

  # A class's own methods: what it answers beyond every object's methods and the runtime's
  # hidden "__" ones.
  def __custom_object_methods__
    own = methods.reject { |m| OBJECT_METHOD_NAMES.include?(m) || m.to_s.start_with?("__") }
    own.sort_by { |m| m.to_s } - Object.methods
  end

  def autocomplete_methods
    __custom_object_methods__
  end
end
