# runtime/services_process.rb - running an outside program from an argument list, with no
# shell between, for the developer tools; and handing this tick's log lines to the console
# at once, for tools that are about to rewrite it.
module Vyr
  class Runtime
    # argv: the program, then its arguments; each element reaches the program as it is. The
    # program runs in dir (nil: the engine's working directory) and blocks the tick until it
    # ends. Answers { output:, status: } with stdout and stderr together, or, when it could
    # not be started, { output: "", status: nil, error: reason }.
    def run_program(argv, dir = nil)
      list = Array(argv).map { |a| a.to_s }
      answer = @ffi_misc.run_program(list, dir.nil? ? nil : dir.to_s)
      return { output: "", status: nil, error: answer[0] } if answer[1].nil?
      { output: answer[0], status: answer[1] }
    end

    def flush_log
      @ffi_misc.log_flush if @ffi_misc.respond_to?(:log_flush)
      nil
    end
  end
end
