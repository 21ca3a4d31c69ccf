# runtime/backup.rb - Vyr::Runtime::Backup keeps, under tmp/src_backup in the installation
# directory, the latest copy of every source file hot reload accepts, an archive copy of each
# version and a change list in text and HTML that the development server serves. A production
# build keeps none of it: its write root is the player's save folder.
module Vyr
  class Runtime
    module Backup
      # A source file larger than this is not backed up (a generated data file, say), and the
      # archive keeps its newest copies within the total, removing the oldest first.
      BACKUP_MAX_FILE_BYTES = 1024 * 1024
      BACKUP_ARCHIVE_MAX_BYTES = 64 * 1024 * 1024
      # The change list holds a line per source file; one larger than this was not written here.
      BACKUP_CHANGES_MAX_BYTES = 1024 * 1024

      def backup_directory
        "tmp/src_backup"
      end

      # A failing backup is logged and never holds up the reload it accompanies.
      def backup_create(file)
        return nil if @production
        backup_create_index
        return nil if file.include?("src_backup")
        return nil unless backup_size_allowed?(file, backup_source_size(file))
        unless @backup_changes_started
          @backup_changes_started = true
          write_file_root("#{backup_directory}/src_backup_changes.txt", "")
        end
        changes = backup_load_changes
        copy = backup_file(file)
        return nil unless copy
        changes[file] = { time: copy[:at], latest_file: copy[:path], key: file }
        backup_write_changes(changes)
        nil
      rescue Exception => e
        log_warn("* WARNING: Backing up #{file} failed: #{e.message}", "Engine")
        nil
      end

      # "/" becomes "_" and ".rb" goes: app/main.rb gives app_main.
      def backup_name_for(file)
        file.gsub("/", "_").gsub(".rb", "")
      end

      # The size the virtual file system reports, or nil when it can't tell.
      def backup_source_size(file)
        st = @ffi_file.stat(file)
        st ? st[:file_size] : nil
      end

      # Warns once per file that is too large to back up.
      def backup_size_allowed?(file, size)
        return true if size.nil? || size <= BACKUP_MAX_FILE_BYTES
        unless @backup_skipped[file]
          @backup_skipped[file] = true
          log_warn("* WARNING: #{file} is not backed up: it is #{size} bytes, and source backups skip files over #{BACKUP_MAX_FILE_BYTES} bytes.", "Engine")
        end
        false
      end

      def backup_file(file)
        text = read_file(file) || ""
        # The file may have grown since it was measured.
        return nil unless backup_size_allowed?(file, text.bytesize)
        at = Time.now.to_i
        name = backup_name_for(file)
        owner = @backup_sources_by_name[name]
        if owner && owner != file
          log_warn("* WARNING: #{file} and #{owner} share the backup name src_backup_#{name}.rb; its latest copy holds the last one saved.", "Engine")
        end
        @backup_sources_by_name[name] = file
        archived = backup_archive_path(name, at)
        latest = "#{backup_directory}/src_backup_#{name}.rb"
        backup_archive_added(archived, text.bytesize) if write_file_root(archived, text)
        write_file_root(latest, text)
        { key: file, at: at, timestamped_path: archived, path: latest }
      end

      # A second version within the same second gets "_2", "_3" rather than replacing the first
      # (or a copy an earlier run left).
      def backup_archive_path(name, at)
        backup_archive_entries
        base = "#{backup_directory}/archived/src_backup_#{name}_#{at}"
        path = "#{base}.rb"
        n = 1
        while @backup_archive_names[path]
          n += 1
          path = "#{base}_#{n}.rb"
        end
        @backup_archive_names[path] = true
        path
      end

      # The archive's copies, oldest first, as [path, bytes]: listed from the write root once
      # (earlier runs' copies included), then kept up to date as copies come and go.
      def backup_archive_entries
        return @backup_archive_entries if @backup_archive_entries
        dir = "#{backup_directory}/archived"
        listed = @ffi_file.list_root(dir).sort_by { |name, _size, mtime_ns| [mtime_ns, name] }
        @backup_archive_entries = listed.map { |name, size, _mtime_ns| ["#{dir}/#{name}", size] }
        @backup_archive_bytes = @backup_archive_entries.inject(0) { |total, (_path, size)| total + size }
        @backup_archive_names = {}
        @backup_archive_entries.each { |path, _size| @backup_archive_names[path] = true }
        @backup_archive_entries
      end

      # Counts a new copy, then removes the oldest copies until the archive is within
      # BACKUP_ARCHIVE_MAX_BYTES (the newest always stays).
      def backup_archive_added(path, bytes)
        entries = backup_archive_entries
        entries << [path, bytes]
        @backup_archive_bytes += bytes
        while @backup_archive_bytes > BACKUP_ARCHIVE_MAX_BYTES && entries.length > 1
          old_path, old_bytes = entries.shift
          @backup_archive_bytes -= old_bytes
          begin
            @ffi_file.delete(old_path)
          rescue StandardError => e
            log_warn("* WARNING: Removing the old backup #{old_path} failed: #{e.message}", "Engine")
          end
        end
      end

      # Read from the write root, where it was written (a game folder's file of that name comes
      # first through the virtual file system).
      def backup_load_changes
        text = @ffi_file.read_root_tail("#{backup_directory}/src_backup_changes.txt", BACKUP_CHANGES_MAX_BYTES + 1)
        # Where the installation directory isn't readable, the map this process wrote stands in.
        return (@backup_changes || {}).dup if text.nil? || text.bytesize > BACKUP_CHANGES_MAX_BYTES
        changes = {}
        text.each_line do |line|
          next if line.strip.empty?
          latest, time, key = line.split(",", 3).map { |part| part.to_s.strip }
          changes[key] = { time: time, latest_file: latest, key: key }
        end
        changes
      end

      def backup_write_changes(changes)
        @backup_changes = changes
        lines = changes.values.map { |c| "#{c[:latest_file]}, #{c[:time]}, #{c[:key]}" }
        write_file_root("#{backup_directory}/src_backup_changes.txt", lines.join("\n") + "\n")
        items = changes.values.map do |c|
          base = c[:latest_file].to_s.split("/").last.to_s
          "<li><a href=\"/#{backup_html_escape(base)}\">#{backup_html_escape(c[:key])}</a></li>"
        end
        write_file_root("#{backup_directory}/src_backup_changes.html",
                        backup_html.sub("{{content}}") { "<ul>\n#{items.join("\n")}\n</ul>" })
      end

      def backup_html_escape(text)
        Docs.escape_html(text)
      end

      def backup_create_index
        write_file_root("#{backup_directory}/src_backup.css", backup_css)
        write_file_root("#{backup_directory}/src_backup_index.html", <<~HTML)
          <!DOCTYPE html>
          <html lang="en">
            <head>
              <meta charset="utf-8">
              <title>Tessaroven Source Code Backup</title>
              <link rel="stylesheet" href="src_backup.css">
            </head>
            <body>
              <h1>Tessaroven Source Code Backup</h1>
              <p>This folder keeps the changes made to the code while Tessaroven runs. The list of changes:</p>
              <ul>
                <li><a href="/src_backup_changes.txt">/src_backup_changes.txt</a></li>
                <li><a href="/src_backup_changes.html">/src_backup_changes.html</a></li>
              </ul>
            </body>
          </html>
        HTML
      end

      def backup_css
        <<~CSS
          body {
            margin: 0 auto;
            max-width: 920px;
            font-family: sans-serif;
            font-size: 16px;
          }
          a { color: #0645ad; }
          a:visited { color: #0b0080; }
          a:hover { color: #3366cc; }
          h1 { font-size: 32px; border-bottom: 1px solid silver; }
          h2 { font-size: 24px; border-bottom: 1px solid silver; }
          h3 { font-size: 20px; border-bottom: 1px solid silver; }
          pre {
            border: 1px solid silver;
            padding: 10px;
            white-space: pre-wrap;
          }
          code {
            background-color: #eeeeee;
            border-radius: 5px;
            padding: 2px 4px;
          }
        CSS
      end

      def backup_html
        <<~HTML
          <!DOCTYPE html>
          <html lang="en">
            <head>
              <meta charset="utf-8">
              <title>Tessaroven Source Code Backup</title>
              <link rel="stylesheet" href="src_backup.css">
              <script>
                function openArchive() {
                  fetch("/tessar/eval/", {
                    method: "POST",
                    headers: { "Content-Type": "application/json" },
                    body: JSON.stringify({ code: '$vyr.backup_open_archive' })
                  });
                  return false;
                }
              </script>
            </head>
            <body>
              <h1>Backup Archive</h1>
              <form onsubmit="return openArchive();">
                <p>Location: #{backup_html_escape(backup_archive_url)}</p>
                <button type="submit">Open Archive on Computer</button>
              </form>
              <h1>Recently Changed</h1>
              {{content}}
            </body>
          </html>
        HTML
      end

      # The archive is where write_file_root writes (the installation directory in
      # development), wherever the game directory lies.
      def backup_archive_url
        dir = File.join(get_base_dir, backup_directory, "archived")
        "file://" + Runtime.url_encode_path(File.expand_path(dir))
      end

      def backup_open_archive
        openurl(backup_archive_url)
      end

      private

      # The files warned about and the backup names taken; the rest starts as nil: whether this
      # run has started the change list, the list it last wrote, and the archive's copies, which
      # the first backup lists from the write root (start-up must not wait for that listing, and
      # a production build never makes it).
      def backup_init
        @backup_changes_started = nil
        @backup_changes = nil
        @backup_skipped = {}
        @backup_sources_by_name = {}
        @backup_archive_entries = nil
        @backup_archive_bytes = nil
        @backup_archive_names = nil
      end
    end
  end
end
