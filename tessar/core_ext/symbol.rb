# symbol.rb - Symbols are value types and answer a few text questions on their name.
class Symbol
  include ValueType

  def include?(text)
    to_s.include?(text)
  end

  def end_with?(text)
    to_s.end_with?(text)
  end

  def start_with?(text)
    to_s.start_with?(text)
  end

  def end_with_bang?
    to_s.end_with_bang?
  end

  def without_ending_bang
    to_s.without_ending_bang.to_sym
  end

  def gsub(*args)
    to_s.gsub(*args)
  end
end
