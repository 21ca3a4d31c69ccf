# runtime/load_report.rb - what the engine tells the runtime about each file it loads from the
# reload queue. A file that doesn't parse or raises while it runs is reported exactly like an
# exception in the game's tick (exported to logs/exceptions, shown on the console, game
# paused) and is not logged as reloaded; a file that ran cleanly is marked for
# reload_complete to log.
module Vyr
  class Runtime
    module LoadReport
      def file_loaded(path)
        __record_reload_event__(path, :loaded)
        nil
      end

      # error is the exception the file raised, or the parser's report when it didn't parse.
      def file_load_failed(path, error)
        __record_reload_event__(path, :load_failed)
        error = RuntimeError.new("** Failed to reload #{path}.\n#{error}\n\n") unless error.is_a?(Exception)
        log_info("Game state and exception will be written to logs/exceptions/game_state_#{@args.state.tick_count}.txt and logs/exceptions/current.txt.")
        pretty_print_exception_and_export!(error)
        pause!
        nil
      end
    end
  end
end
