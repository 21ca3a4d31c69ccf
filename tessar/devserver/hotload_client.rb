# hotload_client.rb - Vyr::RemoteHotloadClient lets a production build follow a developer's
# machine: it asks that machine's development server (port 9001) for its boot time, then polls
# its change list and downloads each source file changed since, one at a time, from the source
# backups, writing it into a folder of its own (DOWNLOADS) that the engine reads before the
# game's files in a run that follows, and empties when any production run starts; hot reload
# loads it from there.
# Downloaded code runs, so the client starts only in a production build whose marker file names
# a valid address, and it writes nothing but source files under app/. Whatever that machine
# sends, the game keeps its pace and the player's disk its room: every download has a size
# limit and follows no redirect, one run writes at most MAX_WRITTEN_BYTES (then it stops
# following), the change list is read a few lines per step, and the log gets names and sizes,
# never bodies.
module Vyr
  class RemoteHotloadClient
    PORT = 9001
    BOOT_RETRY_TICKS = 120
    DOWNLOAD_RETRY_TICKS = 120
    # A download that keeps failing is queued again at most this many times, then skipped.
    DOWNLOAD_REQUEUES_MAX = 5
    # A request with no answer after this many steps counts as failed.
    REQUEST_STALL_TICKS = 1800
    BACKUP_PREFIX = "tmp/src_backup/".freeze
    LATEST_COPY_PREFIX = "src_backup_".freeze
    HOST_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-".freeze
    HEX_CHARS = "0123456789abcdefABCDEF".freeze
    # Sets of bytes as String#count patterns, which check a change-list name in one call: what
    # a latest-copy name holds (letters, digits, "_", "." and "-"), and what no source path
    # holds (backslash, colon and the control characters).
    NAME_PATTERN = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.\\-".freeze
    PATH_FORBIDDEN_PATTERN = ("\\\\:" + (0..31).map(&:chr).join + 127.chr).freeze
    # A download (a source file, the change list or the boot time) larger than this fails.
    MAX_DOWNLOAD_BYTES = 4 * 1024 * 1024
    # The folder of the write directory that holds the downloads; the engine's start-up mounts
    # it under the same name (src/app/startup.cpp).
    DOWNLOADS = "remote_hotload_downloads".freeze
    # What one run writes in all; a download that would pass it ends the following.
    MAX_WRITTEN_BYTES = 256 * 1024 * 1024
    # The change list is read at most this many lines per step, from at most this many bytes
    # (a longer line is skipped): what a step costs stays a small part of the step whatever the
    # list holds.
    CHANGE_LIST_SLICE_BYTES = 8 * 1024
    CHANGE_LIST_LINES_PER_STEP = 32
    # A list is read to this many lines at most, twice the files followed: a longer one is no
    # development machine's, and reading it would hold the next list back for minutes.
    CHANGE_LIST_LINES_MAX = 10_000
    # A time of more digits than this is no time a backup was made at.
    TIME_DIGITS_MAX = Vyr::WholeNumber::DIGITS_MAX
    # Source files followed at most; lines naming further files are skipped.
    TRACKED_FILES_MAX = 5000
    # Bad change-list lines each warned about once: per list at most this many warnings (the
    # rest are counted in one), and the latest SKIPPED_LINES_MAX lines remembered.
    SKIP_WARNINGS_PER_LIST = 5
    SKIPPED_LINES_MAX = 1000

    attr_accessor :args

    # The reason an address can't be used, or nil for an IPv4 or IPv6 literal or a host name.
    def self.address_error(address)
      return "the address is empty" if address.nil? || address.empty?
      return "the address is longer than 253 characters" if address.length > 253
      inner = address.start_with?("[") && address.end_with?("]") ? address[1..-2] : address
      return ipv6_error(inner) if inner.include?(":")
      return "brackets are only for IPv6 addresses" if inner != address
      host_error(address)
    end

    def self.host_error(host)
      unless host.each_char.all? { |c| HOST_CHARS.include?(c) }
        return "an address holds only letters, digits, dots and dashes (or is an IPv6 literal)"
      end
      labels = host.split(".", -1)
      return "a host name has no empty parts and none that begins or ends with a dash" if
        labels.any? { |l| l.empty? || l.start_with?("-") || l.end_with?("-") }
      # Digits alone, as in 300.1.2.3, read as an IPv4 address.
      if labels.all? { |l| l.each_char.all? { |c| c >= "0" && c <= "9" } }
        return "an IPv4 address has four numbers from 0 to 255" unless
          labels.length == 4 && labels.all? { |l| l.length <= 3 && l.to_i <= 255 }
      end
      nil
    end

    def self.ipv6_error(text)
      bad = "an IPv6 address has up to eight groups of one to four hexadecimal digits"
      return bad unless text.each_char.all? { |c| c == ":" || HEX_CHARS.include?(c) }
      halves = text.split("::", -1)
      return bad if halves.length > 2
      groups = halves.map { |h| h.empty? ? [] : h.split(":", -1) }
      return bad if groups.flatten.any? { |g| g.empty? || g.length > 4 }
      count = groups.flatten.length
      return bad if halves.length == 1 ? count != 8 : count > 7
      nil
    end

    # The reason a source path from the change list can't be written, or nil: a relative
    # ".rb" path under app/ that names no parent or empty part and holds no backslash, colon,
    # NUL or other control character.
    def self.source_path_error(path)
      return "the source path is empty" if path.nil? || path.empty?
      return "the source path is absolute" if path.start_with?("/")
      return "the source path is not under app/" unless path.start_with?("app/")
      return "the source path is not a .rb file" unless path.end_with?(".rb")
      if path.count(PATH_FORBIDDEN_PATTERN) > 0
        return "the source path holds a backslash, colon or control character"
      end
      if path.split("/", -1).any? { |part| part.empty? || part == "." || part == ".." }
        return "the source path has an empty, \".\" or \"..\" part"
      end
      nil
    end

    # The reason a latest-copy name can't be fetched, or nil for "src_backup_" followed by
    # letters, digits, "_", "-" or "." and ".rb".
    def self.latest_copy_error(name)
      ok = name && name.start_with?(LATEST_COPY_PREFIX) && name.end_with?(".rb") &&
           name.bytesize > LATEST_COPY_PREFIX.length + 3 &&
           name.count(NAME_PATTERN) == name.bytesize
      ok ? nil : "the latest copy is not a src_backup_ file name"
    end

    def initialize(server_ip_address)
      address = server_ip_address.to_s.strip
      @address_error = address.empty? ? nil : RemoteHotloadClient.address_error(address)
      local_state.server_ip_address = address
      if @address_error
        hotload_log(:error, "* ERROR: Remote hot load stays off: metadata/TESSAROVEN_REMOTE_HOTLOAD holds " \
                            "#{address.inspect}, which is no address to download from (#{@address_error}).")
      elsif !address.empty?
        hotload_log(:warn, "* WARNING: This build downloads code from #{address}:#{PORT} and runs it " \
                           "(metadata/TESSAROVEN_REMOTE_HOTLOAD). It is for development only and must " \
                           "never be published.")
      end
      puts "* INFO: Remote Hotload Client server_available? #{server_available?}"
    end

    def local_state
      @local_state ||= begin
        s = OpenEntity.new(:hotload_client)
        s.note = "State of the engine's remote hot loading, which follows a developer's machine."
        s.server_ip_address = ""
        s.notified = false
        s.http_boot = nil
        s.http_boot_debounce = 0
        s.booted_at = nil
        s.greatest_tick = 0
        s.last_greatest_tick = 0
        s.http_changes = nil
        s.changes = {}
        s.changes_queue = []
        s.processing_file_changes = nil
        s.http_file_changes = nil
        s.write_file_queue = []
        s.reloaded_files_times = []
        s.client_ticks = 0
        s.request_started_at = {}
        s.skipped_lines = {}
        s.change_list = nil
        s.queued_changes = {}
        s.written_bytes = 0
        s.stopped = false
        s.long_list_told = false
        s
      end
    end

    def state
      local_state
    end

    def game_state
      @args ? @args.state : nil
    end

    def get_server_ip_address
      local_state.server_ip_address
    end

    def server_available?
      return false if $vyr && $vyr.platform == "Emscripten"
      return false if @address_error || local_state.stopped
      !get_server_ip_address.empty?
    end

    # The game's tick count stops while the game is paused (say by a broken file that just
    # arrived), which would also stop its fix from arriving: the runtime's own step counter
    # paces the polls.
    def should_tick?
      tick = Kernel.global_tick_count
      tick % 60 == 0 && tick > 300
    end

    def base_url
      address = get_server_ip_address
      address = "[#{address}]" if address.include?(":") && !address.start_with?("[")
      "http://#{address}:#{PORT}/tessar/"
    end

    def tick
      return unless server_available?
      local_state.client_ticks += 1
      if should_tick? && !local_state.notified
        hotload_log(:spam, "* REMOTE HOTLOAD INFO: Hotload server found at #{get_server_ip_address}:#{PORT}.")
        local_state.notified = true
      end
      tick_write_file
      tick_process_file_retrieval
      tick_process_queue
      tick_changes
      tick_http_boot
    end

    def tick_write_file
      queue = local_state.write_file_queue
      local_state.write_file_queue = []
      queue.each do |f|
        size = f[:text].to_s.bytesize
        return stop_following(f[:path], size) if local_state.written_bytes + size > MAX_WRITTEN_BYTES
        local_state.written_bytes += size
        hotload_log(:info, "* REMOTE HOTLOAD INFO: writing file #{f[:path]}")
        begin
          written = $vyr.write_file("#{DOWNLOADS}/#{f[:path]}", f[:text])
          hotload_log(:error, "* ERROR: Remote hot load could not write #{f[:path]}.") if written == false
        rescue Exception => e
          hotload_log(:error, "* ERROR: Remote hot load could not write #{f[:path]}.\n#{e.message}")
        end
      end
    end

    # The run has written all it may: nothing more is asked for or written, and what is in
    # flight is let go.
    def stop_following(path, size)
      state = local_state
      state.stopped = true
      hotload_log(:warn, "* WARNING: Remote hot load stops following #{get_server_ip_address}: #{path} " \
                         "(#{size} bytes) would take what this run wrote past #{MAX_WRITTEN_BYTES} bytes " \
                         "(#{state.written_bytes} written). Start the game again to follow again.")
      [state.http_boot, state.http_changes, state.http_file_changes].each { |req| req[:cancel] = true if req }
      state.http_boot = state.http_changes = state.http_file_changes = nil
      state.processing_file_changes = nil
      state.changes_queue = []
      state.queued_changes = {}
      state.write_file_queue = []
      state.change_list = nil
      nil
    end

    # A finished download is queued for writing; one that failed is queued again after a
    # pause, a few times, so that it neither holds up later changes nor is lost at once.
    def tick_process_file_retrieval
      change = local_state.processing_file_changes
      req = local_state.http_file_changes
      return unless change
      outcome = request_outcome(:file, req)
      return if outcome == :pending
      local_state.processing_file_changes = nil
      local_state.http_file_changes = nil
      if outcome == :ok
        hotload_log(:info, "* REMOTE HOTLOAD INFO: Loading #{change[:key]}: #{change[:latest_file]}")
        hotload_log(:info, "* REMOTE HOTLOAD INFO: Downloaded #{change[:latest_file]} " \
                           "(#{req[:response_data].to_s.bytesize} bytes).")
        local_state.write_file_queue << { path: change[:key], text: req[:response_data] }
        local_state.reloaded_files_times << { path: change[:key], updated_at: change[:updated_at] }
        return
      end
      code = req ? req[:http_response_code] : -1
      attempts = (change[:attempts] || 0) + 1
      if attempts > DOWNLOAD_REQUEUES_MAX
        hotload_log(:error, "* ERROR: Remote hot load gave up on #{change[:latest_file]} for #{change[:key]} " \
                            "after #{attempts} failed downloads (last answer: #{code}).")
        return
      end
      hotload_log(:warn, "* WARNING: Remote hot load could not download #{change[:latest_file]} (answer: #{code}); " \
                         "retrying in #{DOWNLOAD_RETRY_TICKS} ticks.")
      retry_change = change.merge(attempts: attempts, retry_at: local_state.client_ticks + DOWNLOAD_RETRY_TICKS)
      # A newer version queued meanwhile replaces the retry.
      queue_change(retry_change) unless local_state.queued_changes[change[:key]]
    end

    def tick_process_queue
      return if local_state.processing_file_changes
      ready = local_state.changes_queue.find { |c| (c[:retry_at] || 0) <= local_state.client_ticks }
      return unless ready
      local_state.changes_queue.delete(ready)
      local_state.queued_changes.delete(ready[:key])
      url = "#{base_url}#{ready[:latest_file]}"
      hotload_log(:info, "* REMOTE HOTLOAD INFO: Getting new version of #{ready[:latest_file]} (#{url}).")
      local_state.processing_file_changes = ready
      local_state.http_file_changes = start_request(:file, url)
    end

    def tick_changes
      tick_http_changes if local_state.booted_at
    end

    def tick_http_changes
      return read_change_list_slice if local_state.change_list
      req = local_state.http_changes
      unless req
        return unless should_tick?
        url = "#{base_url}changes/"
        hotload_log(:info, "* REMOTE HOTLOAD INFO: Attempting http_get of #{url}")
        local_state.http_changes = start_request(:changes, url)
        return
      end
      outcome = request_outcome(:changes, req)
      return if outcome == :pending
      local_state.http_changes = nil
      read_change_list(req[:response_data]) if outcome == :ok
    end

    # Starts reading a change list: its first slice now, the rest in the following steps
    # (no new list is asked for meanwhile).
    def read_change_list(text)
      local_state.last_greatest_tick = local_state.greatest_tick
      local_state.change_list = { text: text.to_s, pos: 0, lines: 0, long_line: false, warned: 0, unwarned: 0 }
      read_change_list_slice
    end

    # Reads up to CHANGE_LIST_LINES_PER_STEP of the lines that end in the next
    # CHANGE_LIST_SLICE_BYTES of the list. Bytes are cut with byteslice and lines with split,
    # which cost what they read; split stops after the lines a step reads, leaving the rest of
    # the slice in one piece (more), read again from the next step's position.
    def read_change_list_slice
      list = local_state.change_list
      text = list[:text]
      slice = text.byteslice(list[:pos], CHANGE_LIST_SLICE_BYTES).to_s
      at_end = list[:pos] + slice.bytesize >= text.bytesize
      lines = slice.split("\n", CHANGE_LIST_LINES_PER_STEP + 1)
      more = lines.length > CHANGE_LIST_LINES_PER_STEP
      rest = more || !at_end ? lines.pop.to_s : ""
      # The piece after the list's final line feed is no line: a list of exactly
      # CHANGE_LIST_LINES_MAX lines is not cut.
      lines.pop if at_end && !more && slice.end_with?("\n")
      if !at_end && lines.empty?
        # No line end in a whole slice: the line is too long to be a change; skip to its end.
        skip_change_line(rest, "the line is longer than #{CHANGE_LIST_SLICE_BYTES} bytes") unless list[:long_line]
        list[:long_line] = true
        list[:pos] += slice.bytesize
        return
      end
      lines.length.times do |i|
        return finish_change_list(list, true) if list[:lines] >= CHANGE_LIST_LINES_MAX
        list[:lines] += 1
        line = lines[i]
        list[:pos] += line.bytesize + 1
        if i == 0 && list[:long_line]
          list[:long_line] = false
          next
        end
        read_change_line(line)
      end
      finish_change_list(list) if at_end && !more
    end

    # A list cut short at CHANGE_LIST_LINES_MAX lines is said so once a run: the same list comes
    # again every second.
    def finish_change_list(list, cut = false)
      if cut && !local_state.long_list_told
        local_state.long_list_told = true
        hotload_log(:warn, "* WARNING: Remote hot load reads a change list to its first #{CHANGE_LIST_LINES_MAX} " \
                           "lines and skips the rest (a development machine lists one line per source file).")
      end
      if list[:unwarned] > 0
        hotload_log(:warn, "* WARNING: Remote hot load skips #{list[:unwarned]} more change list lines.")
      end
      local_state.change_list = nil
    end

    # A change is taken when it is newer than the server's boot and than the version of its
    # file already taken, so two files saved in the same second are both fetched.
    def read_change_line(line)
      return if line.strip.empty?
      change = parse_change_line(line)
      return unless change
      local_state.greatest_tick = change[:updated_at] if change[:updated_at] > local_state.greatest_tick
      return unless change[:updated_at] > local_state.booted_at
      known = local_state.changes[change[:key]]
      return unless change[:updated_at] > (known ? known[:updated_at] : 0)
      if !known && local_state.changes.length >= TRACKED_FILES_MAX
        skip_change_line(line, "remote hot load follows at most #{TRACKED_FILES_MAX} files")
        return
      end
      hotload_log(:info, "* REMOTE HOTLOAD INFO: Queueing file #{change[:latest_file]} for update.")
      local_state.changes[change[:key]] = change
      queue_change(change)
    end

    # A file queued already keeps its place with the newer version.
    def queue_change(change)
      queued = local_state.queued_changes[change[:key]]
      if queued
        queued.clear
        queued.merge!(change)
      else
        entry = change.dup
        local_state.changes_queue << entry
        local_state.queued_changes[change[:key]] = entry
      end
    end

    # {key:, latest_file:, updated_at:} of one change-list line, or nil (logged) for a line
    # whose paths could make the client fetch or write anything but a game source file, or
    # whose time is no whole number of at most TIME_DIGITS_MAX digits.
    def parse_change_line(line)
      latest, time, key = line.split(",", 3).map { |part| part.to_s.strip }
      latest = latest.to_s
      latest = latest[BACKUP_PREFIX.length..-1] if latest.start_with?(BACKUP_PREFIX)
      reason = if !Vyr::WholeNumber.text?(time)
                 "the time is not a whole number of at most #{TIME_DIGITS_MAX} digits"
               else
                 RemoteHotloadClient.source_path_error(key) || RemoteHotloadClient.latest_copy_error(latest)
               end
      if reason
        skip_change_line(line, reason)
        return nil
      end
      { key: key, latest_file: latest, updated_at: time.to_i }
    end

    # The list comes again every second: each bad line is told once, and a list of many bad
    # lines gets a few warnings and a count.
    def skip_change_line(line, reason)
      shown = line.strip
      shown = "#{shown.byteslice(0, 200)}..." if shown.bytesize > 200
      return if local_state.skipped_lines[shown]
      # The oldest remembered line makes room: lines of the latest lists stay told.
      local_state.skipped_lines.shift if local_state.skipped_lines.length >= SKIPPED_LINES_MAX
      local_state.skipped_lines[shown] = true
      list = local_state.change_list
      if list && list[:warned] >= SKIP_WARNINGS_PER_LIST
        list[:unwarned] += 1
        return
      end
      list[:warned] += 1 if list
      hotload_log(:warn, "* WARNING: Remote hot load skips the change list line #{shown.inspect}: #{reason}.")
    end

    def tick_http_boot
      return if local_state.booted_at
      if local_state.http_boot_debounce > 0
        local_state.http_boot_debounce = [local_state.http_boot_debounce - 1, BOOT_RETRY_TICKS].min
        return
      end
      local_state.http_boot_debounce = 0
      req = local_state.http_boot
      unless req
        url = "#{base_url}boot/"
        hotload_log(:info, "* REMOTE HOTLOAD INFO: Attempting http_get of #{url}")
        local_state.http_boot = start_request(:boot, url)
        return
      end
      outcome = request_outcome(:boot, req)
      return if outcome == :pending
      text = outcome == :ok ? req[:response_data].to_s.strip : ""
      unless Vyr::WholeNumber.text?(text)
        hotload_log(:info, "* REMOTE HOTLOAD INFO: HTTP GET for boot.txt failed. Retrying.")
        local_state.http_boot = nil
        local_state.http_boot_debounce = BOOT_RETRY_TICKS
        return
      end
      booted_at = text.to_i
      local_state.booted_at = booted_at
      local_state.greatest_tick = booted_at
      local_state.last_greatest_tick = booted_at
      hotload_log(:info, "* REMOTE HOTLOAD INFO: HTTP GET for local_state. boot.txt succeeded.")
      hotload_log(:info, "* REMOTE HOTLOAD INFO: Looking for changes after: #{booted_at}.")
    end

    private

    # The progress Hash of a new GET, or a stand-in that reads as failed when the request
    # couldn't be started. A redirect is an answer that is not 200: another host's answer
    # must not become game code.
    def start_request(kind, url)
      local_state.request_started_at[kind] = local_state.client_ticks
      $vyr.http_get(url, nil, { max_bytes: MAX_DOWNLOAD_BYTES, redirects: false }) ||
        { complete: true, http_response_code: -1, response_data: "" }
    end

    # :ok for a complete answer of 200, :pending while one may still come, :failed otherwise
    # (a failure, any other status, or no answer for too long).
    def request_outcome(kind, req)
      return :failed unless req
      if req[:complete]
        return req[:http_response_code] == 200 ? :ok : :failed
      end
      started = local_state.request_started_at[kind] || 0
      return :pending if local_state.client_ticks - started < REQUEST_STALL_TICKS
      req[:cancel] = true
      :failed
    end

    def hotload_log(level, text)
      return unless $vyr
      case level
      when :spam then $vyr.log_spam(text)
      when :warn then $vyr.log_warn(text)
      when :error then $vyr.log_error(text)
      else $vyr.log_info(text)
      end
    end
  end
end
