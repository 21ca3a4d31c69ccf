# assert.rb - Vyr::Assert, the second argument of every game test (def test_x args, assert).
# A failing assertion raises a RuntimeError with a text that shows both values; a test that
# performs none is reported as inconclusive by the runner.
module Vyr
  class Assert
    attr_reader :assertion_performed

    def ok!
      @assertion_performed = true
      nil
    end

    def true!(value, message = nil)
      @assertion_performed = true
      raise "#{value} was not truthy.\n#{message}" unless value
      nil
    end

    def false!(value, message = nil)
      @assertion_performed = true
      raise "#{value} was not falsey.\n#{message}" if value
      nil
    end

    def nil!(value, message = nil)
      @assertion_performed = true
      raise "#{value} was supposed to be nil, but wasn't.\n#{message}" unless value.nil?
      nil
    end

    def equal!(actual, expected, message = nil)
      @assertion_performed = true
      if actual != expected
        raise "actual:\n#{shown(actual)}\n\ndid not equal\n\nexpected:\n#{expected}\n#{message}"
      end
      nil
    end

    def not_equal!(actual, expected, message = nil)
      @assertion_performed = true
      if actual == expected
        raise "actual:\n#{shown(actual)}\n\nequaled\n\nexpected:\n#{expected}\n#{message}"
      end
      nil
    end

    def shown(actual)
      actual.nil? ? "(nil)" : actual
    end
  end
end
