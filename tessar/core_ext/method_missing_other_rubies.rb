# method_missing_other_rubies.rb - the methods of Ruby's core classes that other Rubies (CRuby
# 3.1) answer and this engine's mruby 3.1 with the runtime library does not, so that a
# missing-method report can say which Ruby runs here instead of only suggesting look-alikes.
# Kernel's are every object's (a bare call inside any method reaches them).
module Vyr
  module OtherRubies
    METHODS = {
      "Kernel" => %w[=~ Complex Rational __dir__ abort at_exit autoload autoload? binding caller_locations catch
                  display exec exit! fork load pp public_method public_send putc readline readlines
                  require_relative select set_trace_func spawn syscall system taint tainted? test throw
                  trace_var trap trust untaint untrace_var untrust untrusted? warn],
      "Array" => %w[chunk chunk_while deconstruct each_entry grep_v slice_after slice_before slice_when
                  sort_by! to_ary],
      "Hash" => %w[assoc chunk chunk_while compare_by_identity compare_by_identity? deconstruct_keys
                  each_entry grep_v rassoc slice_after slice_before slice_when],
      "Range" => %w[% bsearch chunk chunk_while compact each_entry grep_v slice_after slice_before slice_when
                  step],
      "String" => %w[+@ -@ =~ ascii_only? b crypt each_grapheme_cluster encode encode! encoding force_encoding
                  grapheme_clusters match match? scan scrub scrub! sum to_c to_r undump unicode_normalize
                  unicode_normalize! unicode_normalized? valid_encoding?],
      "Symbol" => %w[=~ [] encoding id2name match match? next slice succ swapcase],
      "Integer" => %w[[] abs2 angle arg bit_length coerce conj conjugate denominator digits gcd gcdlcm i imag
                  imaginary integer? lcm magnitude numerator ord phase polar pow pred rationalize real real?
                  rect rectangular size to_c to_r],
      "Float" => %w[abs2 angle arg coerce conj conjugate denominator i imag imaginary integer? magnitude
                  next_float numerator phase polar prev_float rationalize real real? rect rectangular to_c
                  to_int to_r],
      "Numeric" => %w[% <=> abs2 angle arg ceil coerce conj conjugate denominator div divmod floor i imag
                  imaginary integer? magnitude modulo numerator phase polar quo real real? rect rectangular
                  remainder round step to_c to_int truncate],
      "NilClass" => %w[=~ rationalize to_c to_r],
      "Proc" => %w[binding ruby2_keywords],
      "Time" => %w[ceil floor gmt_offset gmtoff isdst nsec round strftime subsec to_a to_r tv_nsec tv_sec
                  tv_usec utc_offset]
    }.freeze

    # Whether another Ruby would answer name on the receiver: Kernel's methods on anything, a
    # class's own on an instance of it (a class looked up by name: Time may be left out of a build).
    def self.method?(receiver, name)
      text = name.to_s
      METHODS.any? do |class_name, names|
        next false unless names.include?(text)
        next true if class_name == "Kernel"
        Object.const_defined?(class_name) && receiver.is_a?(Object.const_get(class_name))
      end
    end
  end
end
