# runtime/hotload.rb - what is watched for hot reload and when: the game's main files and
# every required file are polled by modification time once a second, and a changed file is
# queued for the engine to load at the start of the next tick.
module Vyr
  class Runtime
    module Hotload
      CORE_FILES = ["repl.rb", "app/main.rb", "app/repl.rb", "app/tests.rb", "app/test.rb",
                    "app/stdin.rb"].freeze

      def hotload_init
        @file_mtimes = {}
        @hotload_if_needed = 0
        @suppress_mailbox = true if @suppress_mailbox.nil?
        files_to_reload.each { |f| reload_if_needed_remember(f) }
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
      end

      def hotload_source_files
        @hotload_if_needed += 1
        return unless @hotload_if_needed == 60
        @hotload_if_needed = 0
        files_to_reload.each { |f| reload_if_needed(f) }
        @console.enable
      end

      def reload_if_needed_remember(file)
        mtime = @ffi_file.mtime(file)
        @file_mtimes[file] ||= { current: mtime, last: mtime }
      end

      def reload_if_needed(file, force = false)
        entry = reload_if_needed_remember(file)
        entry[:current] = @ffi_file.mtime(file)
        return if !force && entry[:current] == entry[:last]
        on_load_succeeded(file) if reload_ruby_file(file)
        entry[:last] = entry[:current]
      end

      # Answers whether the file was accepted. A source file that doesn't parse is queued
      # anyway during the first load (the game's first tick reports it) and rejected later.
      def reload_ruby_file(file)
        return false unless file.end_with?(".rb") || file.end_with?(".rbc")
        return true if @suppress_hotload
        text = @ffi_file.read(file) || ""
        return true if text.strip.empty?
        if file.end_with?(".rb") && @ffi_mrb.respond_to?(:parse)
          report = @ffi_mrb.parse(text)
          unless report == "Syntax OK"
            message = "** Failed to reload #{file}.\n#{report}\n\n"
            raise message unless [:tessaroven_started, :main_rb_first_time_load].include?(@load_status)
            mark_ruby_file_for_reload(file)
            @main_rb_load_exception = { file: file, error: report }
            return true
          end
        end
        mark_ruby_file_for_reload(file)
        log_debug("Marked #{file} for reload. (#{Kernel.global_tick_count})", "Engine")
        true
      rescue Exception => e
        pretty_print_exception_and_export!(e)
        pause!
        show_console(:exception)
        false
      end

      def on_load_succeeded(file)
        @files_reloaded << file
        @reloaded_files << file
      end

      def reset_all_mtimes
        (@file_mtimes.keys + files_to_reload).uniq.each do |f|
          mtime = @ffi_file.mtime(f)
          @file_mtimes[f] = { current: mtime, last: mtime }
        end
      end

      def hotload_on_write_file(file_name)
        nil
      end
    end
  end
end
