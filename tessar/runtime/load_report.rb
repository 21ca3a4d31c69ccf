# runtime/load_report.rb - what the engine tells the runtime about each file it loads from the
# reload queue. A file that doesn't parse or raises while it runs is reported exactly like an
# exception in the game's tick (exported to logs/exceptions, shown on the console, game
# paused) and is not logged as reloaded; a file that ran cleanly is marked for
# reload_complete to log.
# A watched file that failed, and a file whose require failed while another loaded, stay
# failed until they load cleanly (or are emptied or deleted): the game stays paused on the
# report until then, and a file whose require failed loads again once the required file does,
# so its lines after the require run.
module Vyr
  class Runtime
    module LoadReport
      def file_loaded(path)
        @reported_loads += 1 if @handed_paths
        __record_reload_event__(path, :loaded)
        load_failure_cleared(path) unless @failed_loads.empty?
        nil
      end

      # error is the exception the file raised, or the parser's report when it didn't parse.
      def file_load_failed(path, error)
        @reported_loads += 1 if @handed_paths
        __record_reload_event__(path, :load_failed)
        load_failure_noted(path) if watched_file?(path)
        error = RuntimeError.new("** Failed to reload #{path}.\n#{error}\n\n") unless error.is_a?(Exception)
        log_info("Game state and exception will be written to logs/exceptions/game_state_#{@args.state.tick_count}.txt and logs/exceptions/current.txt.")
        pretty_print_exception_and_export!(error)
        pause!
        nil
      end

      private

      # Path => the file's failure: its own load failed, or the requires of it that failed.
      def load_report_init
        @failed_loads = {}
      end

      # The path the engine is loading now, or nil: it has taken one more path from the list
      # it was handed than it has reported on.
      def file_being_loaded
        return nil unless @handed_paths && @handed_reload_list
        taken = @handed_paths.length - @handed_reload_list.length
        taken == @reported_loads + 1 ? @handed_paths[@reported_loads] : nil
      end

      def watched_file?(path)
        files_to_reload.include?(path)
      end

      def load_failures_outstanding?
        !@failed_loads.empty?
      end

      # Notes a failed file: its own load failed (no requirer), or requirer's require of it did.
      def load_failure_noted(path, requirer = nil)
        entry = (@failed_loads[path] ||= { own: false, requirers: [] })
        if requirer
          entry[:requirers] << requirer unless entry[:requirers].include?(requirer)
        else
          entry[:own] = true
        end
        nil
      end

      # The file was emptied or deleted: its failure clears as a clean load's would, and with
      # no failure left and nothing queued to load (whose completion would resume it) the game
      # goes on at once.
      def load_failure_dropped(path)
        return unless load_failures_outstanding?
        load_failure_cleared(path)
        resume_unless_load_failed if @reload_list.empty? && !@is_reloading
      end

      # The file loaded cleanly (or was emptied): the files whose require of it failed load
      # again, and the requires of its own that failed before are forgotten, since it ran past
      # them (or no longer makes them).
      def load_failure_cleared(path)
        entry = @failed_loads.delete(path)
        entry[:requirers].each { |requirer| mark_ruby_file_for_reload(requirer) } if entry
        @failed_loads.keys.each do |failed|
          e = @failed_loads[failed]
          e[:requirers].delete(path)
          @failed_loads.delete(failed) if !e[:own] && e[:requirers].empty?
        end
        nil
      end
    end
  end
end
