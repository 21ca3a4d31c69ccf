# core_ext/whole_number.rb - the one check of a whole number's text that the runtime's readers
# of outside text share (remote hot load's times, replay files' numbers), before to_i.
module Vyr
  module WholeNumber
    # The most digits to_i turns into an Integer without overflow.
    DIGITS_MAX = 15

    # Digits only, 1 to DIGITS_MAX of them; nil is none.
    def self.text?(text)
      return false if text.nil? || text.empty? || text.bytesize > DIGITS_MAX
      i = 0
      while i < text.bytesize
        c = text.getbyte(i)
        return false if c < 48 || c > 57
        i += 1
      end
      true
    end
  end
end
