# runtime/hotload.rb - what is watched for hot reload and when: the game's main files and
# every required file are polled once a second, the mailbox (app/mailbox.rb) on its own
# period, and a changed file that parses is backed up and queued for the engine to load at
# the start of the next tick.
module Vyr
  class Runtime
    module Hotload
      CORE_FILES = ["repl.rb", "app/main.rb", "app/repl.rb", "app/tests.rb", "app/test.rb",
                    "app/stdin.rb"].freeze
      MAILBOX = "app/mailbox.rb".freeze

      # The files watched (the game's main files and those it required) with their times, the
      # polls' counters, and the files reloaded in the step.
      def hotload_init
        @required_files = []
        @files_reloaded = []
        @reloaded_files = []
        @reload_deferred = nil
        @main_rb_load_exception = nil
        @suppress_hotload = nil
        @file_mtimes = {}
        @hotload_if_needed = 0
        @mailbox_if_needed = 0
        @suppress_mailbox = true
        files_to_reload.each { |f| reload_if_needed_remember(f) }
        reload_if_needed_remember(MAILBOX)
      end

      def core_files_to_reload
        CORE_FILES
      end

      # The runtime's own files are watched only while their sources are present (development
      # of the runtime itself); Vyr::RUNTIME_FILES is the list the build compiled.
      def files_to_reload
        own = @rcb_release_mode ? [] : Vyr::RUNTIME_FILES
        own + core_files_to_reload + @required_files
      end

      def hotload_if_needed
        # A game paused by a file that failed to load before its first tick still watches its
        # files, so that fixing the file resumes it.
        return if Kernel.tick_count < 0 && !@paused
        hotload_source_files
        check_mailbox
      end

      # A production build follows its sources only for remote hot load, which writes the
      # new versions into the game's files.
      def hotload_source_files
        return if @production && !@remote_hotload_enabled
        @hotload_if_needed += 1
        return unless @hotload_if_needed == 60
        @hotload_if_needed = 0
        files_to_reload.each { |f| reload_if_needed(f) }
        @console.enable
      end

      # A production build runs no code dropped into a file.
      def check_mailbox
        return if @production
        if @mailbox_if_needed == :force
          reload_if_needed(MAILBOX, true)
          @mailbox_if_needed = 1
          return
        end
        @mailbox_if_needed += 1
        period = @suppress_mailbox == false ? 3 : 60
        return unless @mailbox_if_needed % period == 0
        @mailbox_if_needed = 1
        reload_if_needed(MAILBOX)
      end

      # Modification time in nanoseconds and size, so two saves within one second still
      # differ; -1 for a file that can't be stat'ed.
      def hotload_file_stamp(file)
        @ffi_file.mtime_stamp(file)
      end

      def reload_if_needed_remember(file)
        @file_mtimes[file] ||= begin
          stamp = hotload_file_stamp(file)
          { current: stamp, last: stamp }
        end
      end

      # A file that was refused only because it is already waiting in the queue keeps its
      # old time, so the next poll looks at it again instead of losing the save. Any other
      # file is taken as seen before the after-load step runs: should that step raise, the
      # file still waits for its next change rather than load again every second.
      def reload_if_needed(file, force = false)
        stamp = @ffi_file.mtime_stamp(file)
        entry = (@file_mtimes[file] ||= { current: stamp, last: stamp })
        entry[:current] = stamp
        return if !force && entry[:current] == entry[:last]
        @reload_deferred = false
        accepted = reload_ruby_file(file)
        if @reload_deferred
          @reload_deferred = false
          return
        end
        entry[:last] = entry[:current]
        on_load_succeeded(file) if accepted
      end

      # nil when the text parses, else the parser's report without the zero bytes that pad it.
      def hotload_syntax_report(text)
        return nil unless @ffi_mrb.respond_to?(:parse)
        report = @ffi_mrb.parse(text).to_s
        return nil if report == "Syntax OK"
        zero = report.index("\0")
        zero ? report[0, zero] : report
      end

      # The error for a file that doesn't parse: the parser's words, and of the frames that led
      # to it only the game's own (the line of a require), never the runtime's loading code.
      def hotload_syntax_error(text)
        e = RuntimeError.new(text)
        e.set_backtrace((caller || []).reject { |line| line.start_with?("tessar/") })
        e
      end

      # Answers whether the file was accepted. A source file that doesn't parse is queued
      # anyway during the first load (the game's first tick reports it) and rejected later.
      def reload_ruby_file(file)
        return false unless file.end_with?(".rb") || file.end_with?(".rbc")
        return true if @suppress_hotload
        backup_create(file)
        text = @ffi_file.read(file) || ""
        if text.strip.empty?
          # An emptied or deleted file has nothing left to fail.
          load_failure_dropped(file)
          return true
        end
        report = file.end_with?(".rb") ? hotload_syntax_report(text) : nil
        if report
          unless [:tessaroven_started, :main_rb_first_time_load].include?(@load_status)
            load_failure_noted(file) if watched_file?(file)
            raise hotload_syntax_error("** Failed to reload #{file}.\n#{report}\n\n")
          end
          mark_ruby_file_for_reload(file)
          @main_rb_load_exception = { file: file, error: report }
          return true
        end
        if file.include?("mailbox.rb")
          hotload_process_mailbox(file)
        else
          @reload_deferred = true unless mark_ruby_file_for_reload(file)
        end
        log_debug("Marked #{file} for reload. (#{Kernel.global_tick_count})", "Engine")
        notify_subdued!
        true
      rescue Exception => e
        pretty_print_exception_and_export!(e)
        pause!
        show_console(:exception)
        false
      end

      # The mailbox's code is kept under mailbox-processed/ and loaded from there once; the
      # mailbox itself is emptied.
      def hotload_process_mailbox(file)
        code = (@ffi_file.read(file) || "").strip
        return if code.empty?
        processed = file.sub("mailbox.rb", "mailbox-processed/mailbox-#{Kernel.global_tick_count}.rb")
        write_file(file, "")
        write_file(processed, code)
        reload_if_needed(processed, true)
      end

      def on_load_succeeded(file)
        @files_reloaded << file
        @reloaded_files << file
        Vyr::Trace.untrace_classes! if Vyr.const_defined?(:Trace)
      end

      def reset_all_mtimes
        (@file_mtimes.keys + files_to_reload).uniq.each do |f|
          stamp = hotload_file_stamp(f)
          @file_mtimes[f] = { current: stamp, last: stamp }
        end
      end

      def hotload_on_write_file(file_name)
        @mailbox_if_needed = :force if file_name.to_s.include?("mailbox.rb")
        nil
      end
    end
  end
end
