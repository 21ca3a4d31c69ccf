# runtime/cli.rb - the runtime's reading of the command line the engine hands over as one
# text: options as a Hash, the simulation speed, and start-up runs (--eval, --test, --record,
# --replay) that are set up before the first step and end the process once their file loaded.
module Vyr
  class Runtime
    # "exe mygame --eval x.rb --no-tick" gives { tessaroven: "mygame", eval: "x.rb",
    # "no-tick": nil }. A value can't contain " --"; a key given twice keeps its last value.
    # The executable's path may hold blanks: with exe_path (the path as the command line holds
    # it) the game directory is what follows it; otherwise it follows the first token that
    # names the executable.
    def self.parse_cli_text(text, underscores, exe_path = nil)
      result = {}
      text.to_s.split(" --").each_with_index do |piece, index|
        if index == 0 && cli_starts_with_exe?(piece, exe_path)
          result[:tessaroven] = cli_game_dir(piece[exe_path.length..-1].split(" "))
          next
        end
        tokens = piece.split(" ").reject { |t| t.empty? }
        next if tokens.empty?
        exe_at = index == 0 ? tokens.index { |t| t.include?("tessaroven") } : nil
        exe_at = 0 if exe_at.nil? && tokens[0].include?("tessaroven")
        if exe_at
          result[:tessaroven] = cli_game_dir(tokens[(exe_at + 1)..-1])
        else
          value = tokens[1..-1].join(" ").strip
          key = underscores ? tokens[0].gsub("-", "_") : tokens[0]
          result[key.to_sym] = value.empty? ? nil : value
        end
      end
      result
    end

    def self.cli_starts_with_exe?(piece, exe_path)
      return false if exe_path.nil? || exe_path.empty? || !piece.start_with?(exe_path)
      piece.length == exe_path.length || piece[exe_path.length] == " "
    end

    def self.cli_game_dir(tokens)
      value = tokens.reject { |t| t.empty? }.join(" ").strip
      return "mygame" if value.empty?
      value == "./" ? "" : value
    end

    def self.parse_cli_argument(argv, name, default = nil)
      value = parse_cli_text(argv, true)[name.to_sym]
      value.nil? ? default : value
    end

    def self.parse_cli_argument_i(argv, name, default = 0)
      parse_cli_argument(argv, name, default).to_i
    end

    def self.argv_window_scale(argv)
      parse_cli_argument(argv, :window_scale, "1.0").to_f
    end

    def self.argv_window_position_x(argv)
      parse_cli_argument(argv, :window_position_x, "-1").to_i
    end

    def self.argv_window_position_y(argv)
      parse_cli_argument(argv, :window_position_y, "-1").to_i
    end

    def cli_arguments
      @cli_arguments
    end

    def process_argsv
      return if @argsv_processed
      @argsv_processed = true
      cli = cli_arguments
      @simulation_speed = (cli[:speed] || "1").to_i.abs
      @simulation_speed = 1 if @simulation_speed == 0
      if cli.key?(:record)
        seed = cli[:seed] || 100
        log_info("--record switch found. Recording will be started with a seed value of #{seed} (--seed).")
        start_recording(seed.to_i)
      elsif cli.key?(:replay)
        file = cli[:replay] || "last_replay.txt"
        log_info("--replay switch found. Replay will be started using file [#{file}] (--replay FILENAME) with replay speed [#{@simulation_speed}] (--speed SPEED).")
        start_replay(file)
      elsif cli.key?(:eval)
        path = cli[:eval]
        log_info("--eval switch found. Executing code inside of #{path} before first tick executes.", "Engine")
        @eval_path = startup_file_or_log(path)
        if cli.key?(:"no-tick")
          log_info("--no-tick switch found. Exiting.", "Engine")
          @no_tick = true
          quit_with_status(1) unless @eval_path
        end
      elsif cli.key?(:test)
        path = cli[:test]
        log_info("--test switch found. Executing code inside of =#{path}=.")
        @test_path = startup_file_or_log(path)
        @no_tick = true
        quit_with_status(1) unless @test_path
      end
    end

    # The engine exits with this status after its ordered shutdown.
    def exit_status
      @exit_status || 0
    end

    # A start-up run that can't do what it was asked ends at once, reporting failure.
    def quit_with_status(status)
      @exit_status = status
      request_quit
    end

    # A missing start-up file is logged; a run that would only evaluate or test it then quits
    # with status 1, while an --eval run that ticks the game goes on.
    def startup_file_or_log(path)
      raise "File does not exist: #{path}" if read_file(path).nil?
      path
    rescue Exception => e
      log_info(e.message)
      nil
    end

    # A start-up file that failed to load was reported like any load failure; a run that
    # would only evaluate or test it then ends with status 1 rather than wait for a load
    # that never completes.
    def tick_cli_eval
      if @eval_path
        if !@reload_list_history[@eval_path]
          mark_ruby_file_for_reload(@eval_path)
        elsif @no_tick && startup_file_failed?(@eval_path)
          @eval_path = nil
          quit_with_status(1)
        elsif startup_file_completed?(@eval_path) && quit_after_startup_eval?
          @eval_path = nil
          request_quit
        end
      end
      if @test_path
        if !@reload_list_history[@test_path]
          mark_ruby_file_for_reload(@test_path)
        elsif @quit_requested
          nil
        elsif startup_file_failed?(@test_path)
          quit_with_status(1)
        elsif startup_file_completed?(@test_path) && quit_after_startup_eval?
          $tests.start
          quit_with_status($tests.any_failed? ? 1 : 0)
        end
      end
    end

    def startup_file_completed?(path)
      entry = @reload_list_history[path]
      entry && entry[:history].any? { |e| e[:event] == :reload_completed }
    end

    def startup_file_failed?(path)
      entry = @reload_list_history[path]
      entry && entry[:current][:event] == :load_failed
    end

    def quit_after_startup_eval?
      return false unless @no_tick
      return true if @scheduled_callbacks.empty?
      Kernel.tick_count > @scheduled_callbacks.keys.max + 1
    end

    # A production build's files sit at the top of its own directory, and "./" names the
    # current one: the file's path alone. Any other folder is kept as given, an absolute one
    # absolute.
    def game_directory(file_name)
      directory = @production ? "" : (cli_arguments[:tessaroven] || "mygame")
      return File.join(directory, file_name) unless directory.empty?
      file_name.start_with?("/") ? file_name[1..-1] : file_name
    end

    private

    # The command line's options are read as the runtime is made, and acted on in the first
    # tick (process_argsv).
    def cli_init
      @cli_arguments = Runtime.parse_cli_text(@argv, false, @binary_path)
      @argsv_processed = nil
      @simulation_speed = nil
      @eval_path = nil
      @test_path = nil
      @no_tick = nil
      @exit_status = nil
      @replay_autoload_check_ran = false
    end
  end
end
