# runtime/async_require.rb - the reload queue the engine empties at the start of each tick,
# its per-file history, and the load status that moves from :tessaroven_started through
# :main_rb_first_time_load to :ready once the game's main file has loaded. The game's tick
# runs only once the status is :ready.
module Vyr
  class Runtime
    module AsyncRequire
      attr_reader :load_status

      # A path's history keeps its newest events only: a file saved all day must not grow
      # what the code page and the load status read. A load is four events.
      RELOAD_HISTORY_EVENTS_MAX = 32

      # The queue, its history, the files ever handed to the engine, the list the engine was
      # handed and what it reported of it, and what boot and the last load left to do.
      def async_require_init
        @reload_list = []
        @reload_list_history = {}
        @handed_files = {}
        @load_status = :tessaroven_started
        @is_reloading = nil
        @handed_reload_list = nil
        @handed_paths = nil
        @reported_loads = nil
        @new_methods = nil
        @boot_pending = nil
      end

      def __record_reload_event__(path, event)
        entry = (@reload_list_history[path] ||= { current: {}, history: [] })
        e = { path: path, global_at: Kernel.global_tick_count, event: event }
        entry[:current] = e
        history = entry[:history]
        history << e
        history.shift if history.length > RELOAD_HISTORY_EVENTS_MAX
      end

      # A file waiting in the queue (or being loaded) is queued at most once in 60 global
      # ticks; a file whose last load completed is queued at once. Answers whether it queued.
      def mark_ruby_file_for_reload(path)
        entry = (@reload_list_history[path] ||= { current: {}, history: [] })
        current = entry[:current]
        if current[:event] == :reload_queued || current[:event] == :processing
          return false if (current[:global_at] || 0) + 60 > Kernel.global_tick_count
        end
        __record_reload_event__(path, :reload_queued)
        log_info("** INFO: =#{path}= queued to load via ~require~. (#{Kernel.global_tick_count}, #{Kernel.tick_count})", "Engine")
        @reload_list << path
        @reload_list.uniq!
        true
      rescue Exception => e
        raise e.class, "* EXCEPTION: ~Runtime#mark_ruby_file_for_reload~ failed for =#{path}=.\n#{e.message}"
      end

      # The engine takes the paths from the front of the Array it is handed while it loads
      # them; files required meanwhile go to a fresh queue and load on the next tick.
      def get_ruby_reload_list
        return [] if @reload_list.empty?
        @reload_list.each do |path|
          __record_reload_event__(path, :processing)
          @handed_files[path] = true
        end
        @exception_occured = false
        @is_reloading = true
        @handed_reload_list = @reload_list
        @handed_paths = @reload_list.dup
        @reported_loads = 0
        @reload_list = []
        @handed_reload_list
      end

      # Paths the engine left in the handed Array (a file before them raised) go back to the
      # front of the queue; paths queued during this tick stay queued until they have loaded.
      def reload_complete
        return nil unless @is_reloading
        @is_reloading = false
        left = @handed_reload_list || []
        @handed_reload_list = nil
        @handed_paths = nil
        unless left.empty?
          left.each do |path|
            __record_reload_event__(path, :reload_queued)
            @handed_files.delete(path)
          end
          @reload_list = (left + @reload_list).uniq
        end
        resume_unless_load_failed unless @exception_occured
        @reload_list_history.each do |path, entry|
          event = entry[:current][:event]
          # The engine names each file that ran (:loaded); one it took without a word counts too.
          next unless event == :loaded || event == :processing || event == :reload_queued
          next if @reload_list.include?(path)
          log_info("* INFO: =#{path}= reloaded. (#{Kernel.global_tick_count}, #{Kernel.tick_count})", "Engine")
          __record_reload_event__(path, :reload_completed)
        end
        $layout.reset if $layout
        # The loaded files replaced the methods trace! wrapped while their classes still count
        # as traced: forget them all, so the next trace! wraps the new definitions.
        Vyr::Trace.untrace_classes! if Vyr.const_defined?(:Trace)
        main_rb_loaded!
        boot_if_pending
        nil
      end

      # A failed file keeps the game paused until it loads, whatever else loads meanwhile.
      def resume_unless_load_failed
        return if load_failures_outstanding?
        unpause!
        @console.hide if [:exception, :exception_on_load].include?(@console.show_reason)
      end

      def important_instance_methods
        methods = Object.instance_methods
        methods += $game.class.instance_methods if $game
        methods
      end

      # Lists the methods the last load added, so a developer sees what a reload defined.
      def main_rb_loaded!
        methods = important_instance_methods
        # The first load only takes note of the methods (async_require_init leaves none).
        added = methods - (@new_methods || methods)
        unless added.empty?
          log_info("* INFO: New methods discovered.\n#{added.map { |m| "** #{m.inspect}" }.join("\n")}\n")
        end
        @new_methods = methods
        process_load_status
      end

      def pending_reload?
        @reload_list_history.any? do |_, entry|
          event = entry[:current][:event]
          event == :reload_queued || event == :processing
        end
      end

      def main_rb_reload_completed?
        ["app/main.rb", "app/main.rbc"].any? do |path|
          entry = @reload_list_history[path]
          entry && entry[:history].any? { |e| e[:event] == :reload_completed }
        end
      end

      def main_rb_load_failed?
        ["app/main.rb", "app/main.rbc"].any? do |path|
          entry = @reload_list_history[path]
          entry && entry[:current][:event] == :load_failed
        end
      end

      def most_recent_reload_history(path)
        entry = @reload_list_history[path]
        entry ? entry[:history].last : nil
      end

      def reload_history
        @reload_list_history
      end

      def reload_history_pending
        @reload_list_history.reject { |_, entry| entry[:current][:event] == :reload_completed }
      end

      # A main file that failed its first load still makes the status :ready: boot runs and the
      # development server starts, so the failure can be looked into, while the game stays
      # paused on the report until the file loads.
      def process_load_status
        return if @load_status == :ready || pending_reload? || !@reload_list.empty?
        return unless main_rb_reload_completed? || main_rb_load_failed?
        @load_status = :ready
        log_info("* INFO: ~Vyr::Runtime#load_status~ set to ~:ready~.", "Engine")
        Kernel.tick_count = -1
        Kernel.global_tick_count = -1
        # For remote hot load, which follows a development build: a production build (whose
        # write root is the player's save folder) keeps no source backups at all.
        write_file_root("tmp/src_backup/boot.txt", Time.now.to_i.to_s) unless @production
        if $top_level.respond_to?(:boot)
          $top_level.boot(@args)
        else
          # A main file that didn't parse (or raised before its def boot) defined no boot yet.
          @boot_pending = main_rb_load_failed?
        end
        reset_all_mtimes
        pixel = $args.outputs[:pixel]
        pixel.width = 1280
        pixel.height = 1280
        pixel.solids << { x: 0, y: 0, w: 1280, h: 1280, r: 255, g: 255, b: 255 }
      end

      # The boot a failed first load left out runs once, when the main file first loads cleanly;
      # it fails as a tick does, with the report and a paused game.
      def boot_if_pending
        return unless @boot_pending && @load_status == :ready
        return unless ["app/main.rb", "app/main.rbc"].any? do |path|
          entry = @reload_list_history[path]
          entry && entry[:current][:event] == :reload_completed
        end
        @boot_pending = false
        $top_level.boot(@args) if $top_level.respond_to?(:boot)
      rescue Exception => e
        pretty_print_exception_and_export!(e)
        pause!
      end

      # Queues a game file once it parses; the engine loads it at the start of the next tick.
      # The path is watched whether it is there, parses or not, so saving the fix loads it; a
      # require that fails while a file loads is a failure of the required file until it loads.
      # A file the engine has been handed (loaded, being loaded, or failed) is not queued again,
      # as Ruby's require loads a file once: files that require each other load once each, and
      # a require in tick costs a look-up. Hot reload loads the file again when it is saved.
      def require(file)
        path = file.to_s
        compiled = @ffi_file.path_exists("#{path}c")
        found = compiled || @ffi_file.path_exists(path)
        path = "#{path}c" if compiled && !@ffi_file.path_exists(path)
        watch_required_file(path)
        return nil if @handed_files.key?(path)
        unless found
          require_failed(path)
          raise "** Failed to load #{path}.\nFile not found.\n\n"
        end
        report = path.end_with?(".rb") ? hotload_syntax_report(@ffi_file.read(path) || "") : nil
        if report
          require_failed(path)
          raise hotload_syntax_error("** Failed to load #{path}.\n#{report}\n\n")
        end
        mark_ruby_file_for_reload(path)
        nil
      end

      # Its time now is the one a later save is compared with.
      def watch_required_file(path)
        return if @required_files.include?(path)
        @required_files << path
        reload_if_needed_remember(path)
      end

      def require_failed(path)
        requirer = file_being_loaded
        load_failure_noted(path, requirer) if requirer
      end
    end
  end
end
