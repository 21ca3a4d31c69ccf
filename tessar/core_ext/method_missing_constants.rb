# method_missing_constants.rb - the report of a constant that isn't defined, when it names a
# class other Rubies have and this engine's mruby 3.1 lacks: a regular expression literal
# names Regexp, which isn't here, and so do Set, Rational and the rest below. Such a report
# says which Ruby runs here and points at the manual's "The Ruby Here", as a missing core
# method's report does; any other missing constant is reported as the interpreter reports it.
module Vyr
  module OtherRubies
    # The classes the manual's "The Ruby Here" names as missing.
    CONSTANTS = %w[Regexp MatchData Set Rational Complex].freeze
    CONSTANT_NOTE = "** NOTE: This engine runs mruby 3.1, which lacks some classes other Rubies have: " \
                    "see the manual's \"The Ruby Here\" (~Vyr::ReadMe.docs_the_ruby_here~).".freeze
  end
end

class Module
  # The interpreter's own, kept once: a reload of this file must not wrap it twice.
  alias_method :__const_missing_without_note__, :const_missing unless method_defined?(:__const_missing_without_note__)

  # Either report starts at the line that named the constant, not here.
  def const_missing(name)
    __const_missing_without_note__(name)
  rescue NameError => e
    unless Vyr::OtherRubies::CONSTANTS.include?(name.to_s)
      e.set_backtrace(caller)
      raise e
    end
    noted = NameError.new("#{e.message}\n\n#{Vyr::OtherRubies::CONSTANT_NOTE}\n", name)
    noted.set_backtrace(caller)
    raise noted
  end
end
