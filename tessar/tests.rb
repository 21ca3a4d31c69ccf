# tests.rb - the test runner games start with --test FILE ($tests): it finds the top-level
# methods named test_... and runs them. Until the runner itself is built, a start says so.
module Vyr
  class Tests
    attr_accessor :failed, :passed, :inconclusive

    def initialize
      @failed = []
      @passed = []
      @inconclusive = []
      @is_running = false
    end

    def running?
      @is_running
    end

    def start
      log_info("* INFO: The test runner is not available in this build.")
      nil
    end
  end
end
