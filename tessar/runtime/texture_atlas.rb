# runtime/texture_atlas.rb - groups the sprite files that have larger variants (hero.png with
# hero@200.png and so on) so the engine can draw each sprite from the file that suits the
# render scale. Start-up calls get_texture_atlas once when game_metadata.hd is on. The walk of
# the sprites directory reads a game's folders, which may nest without end: it goes as deep as
# a path a sprite can draw reaches and visits a bounded number of entries, one at a time from
# a list of its own (no recursion), and names what it skipped in the log.
module Vyr
  class Runtime
    module TextureAtlas
      PERCENTAGES = [100, 125, 150, 200, 250, 300, 400].freeze
      # The suffixes that make a file a larger variant of another (hero@200.png of hero.png).
      VARIANT_PERCENTAGES = [125, 150, 200, 250, 300, 400].freeze
      # A missing variant falls back to the (possibly fallen-back) file of another percentage.
      FALLBACKS = { 125 => 100, 150 => 100, 200 => 100, 250 => 125, 300 => 150, 400 => 200 }.freeze
      # The extensions the texture loader decodes, in lower case.
      PICTURE_EXTENSIONS = %w[png jpg jpeg bmp gif tga psd hdr pic pnm ppm pgm].freeze
      # The longest path, and the most parts, the engine opens a file by (base/game_file.h): a
      # folder whose files would pass either holds nothing a sprite can draw.
      PATH_MAX_BYTES = 1024
      PATH_MAX_PARTS = 64
      # Entries the walk looks at, far more than the sprites a game ships: each costs a stat.
      WALK_MAX_ENTRIES = 100_000
      # How much of a skipped path the log shows.
      LOGGED_PATH_BYTES = 120

      def get_texture_atlas(sprites_directory)
        dir = __normalize_sprites_directory__(sprites_directory)
        debug = cli_arguments.key?(:debug_texture_atlases)
        if debug
          puts "* DETERMINING TEXTURE ATLASES - Begin: #{Time.now}"
          puts "* DETERMINING TEXTURE ATLASES - Search Directory: #{dir}"
        end
        candidates = []
        __get_texture_atlas_recur__(dir, candidates)
        records = []
        candidates.each do |f|
          record = __get_texture_atlas_entry__(dir, f)
          records << record if __texture_atlas_picture__?(record)
        end
        groups = __texture_atlas_groups__(records)
        atlas = {}
        records.each do |f|
          next unless f[:atlas_scale_enum] == 100
          group = groups["#{f[:dirname]}/#{f[:atlas_basename]}"]
          next if group[:relatives].length <= 1
          chosen = (group[:chosen] ||= __texture_atlas_choose__(group[:relatives]))
          entry = (atlas["#{dir}/#{f[:path]}"] ||= {})
          PERCENTAGES.each do |n|
            entry[:"texture_#{n}"] = "#{dir}/#{chosen[n][:path]}"
            entry[:"texture_#{n}_scale_enum"] = chosen[n][:atlas_scale_enum]
          end
        end
        puts "* DETERMINING TEXTURE ATLASES - End: #{Time.now}" if debug
        atlas
      end

      # Only files the texture loader decodes take part, so a companion such as hero.json
      # never stands in for hero.png.
      def __texture_atlas_picture__?(record)
        PICTURE_EXTENSIONS.include?(record[:extension].downcase)
      end

      # The records of each directory and atlas base name, in walk order. A base name never
      # holds a slash, so "dirname/basename" names one group; names with more than one at
      # sign (nil base name) belong to none.
      def __texture_atlas_groups__(records)
        groups = {}
        records.each do |r|
          next unless r[:atlas_basename]
          (groups["#{r[:dirname]}/#{r[:atlas_basename]}"] ||= { relatives: [] })[:relatives] << r
        end
        groups
      end

      # For each percentage the first relative of that percentage in walk order, or the
      # fallback's choice.
      def __texture_atlas_choose__(relatives)
        chosen = {}
        relatives.each { |o| chosen[o[:atlas_scale_enum]] ||= o }
        PERCENTAGES.each { |n| chosen[n] ||= chosen[FALLBACKS[n]] }
        chosen
      end

      def __normalize_sprites_directory__(dir)
        dir = (dir || "").to_s.strip
        dir = "sprites" if dir.empty? || dir == "." || dir == "./" || dir.include?("..")
        dir = dir[1..-1] if dir.start_with?("/")
        dir = dir[0..-2] if dir.end_with?("/")
        dir
      end

      # Appends the stat of every file under dir to candidate_files, depth first in listing
      # order, as far as a sprite's path can reach (see PATH_MAX_BYTES) and for at most
      # WALK_MAX_ENTRIES entries; what it left out is named in the log.
      def __get_texture_atlas_recur__(dir, candidate_files)
        skipped = []
        visited = 0
        stack = [[@ffi_file.list(dir) || [], 0, dir]]
        until stack.empty?
          top = stack.last
          names, i, parent = top
          if i >= names.length
            stack.pop
            next
          end
          if visited >= WALK_MAX_ENTRIES
            __texture_atlas_walk_stopped__(dir)
            break
          end
          visited += 1
          top[1] = i + 1
          path = "#{parent}/#{names[i]}"
          stat = @ffi_file.stat(path)
          next unless stat
          if stat[:file_type] == :directory
            next if stat[:path].start_with?(".")
            if __texture_atlas_path_room__?(stat[:path])
              stack << [@ffi_file.list(stat[:path]) || [], 0, stat[:path]]
            else
              skipped << stat[:path]
            end
          elsif stat[:path].bytesize > PATH_MAX_BYTES
            skipped << stat[:path]
          else
            candidate_files << stat
          end
        end
        __texture_atlas_skipped__(dir, skipped) unless skipped.empty?
        candidate_files
      end

      # Whether a folder's files can have paths a sprite draws: a part and a byte to spare.
      def __texture_atlas_path_room__?(folder)
        folder.bytesize + 2 <= PATH_MAX_BYTES && folder.count("/") + 2 <= PATH_MAX_PARTS
      end

      def __texture_atlas_logged_path__(path)
        return path if path.bytesize <= LOGGED_PATH_BYTES
        "#{path.byteslice(0, LOGGED_PATH_BYTES)}... (#{path.bytesize} bytes)"
      end

      def __texture_atlas_skipped__(dir, skipped)
        more = skipped.length > 1 ? " and #{skipped.length - 1} more" : ""
        log_warn("* WARNING: Looking for hd sprite variants under #{dir}, the walk skipped " \
                 "#{__texture_atlas_logged_path__(skipped.first)}#{more}: a sprite's path may have at most " \
                 "#{PATH_MAX_BYTES} bytes and #{PATH_MAX_PARTS} parts, so nothing there has variants.", "Engine")
      end

      def __texture_atlas_walk_stopped__(dir)
        log_warn("* WARNING: Looking for hd sprite variants under #{dir}, the walk stopped after " \
                 "#{WALK_MAX_ENTRIES} entries: sprites past them have no variants.", "Engine")
      end

      def __get_texture_atlas_entry__(sprites_directory, file)
        path = file[:path]
        parts = path.split("/")
        base = parts.last || ""
        dirname = parts[0..-2].join("/")
        pieces = base.split(".", -1)
        if pieces.length <= 1
          name = base
          extension = ""
        elsif pieces.length == 2
          if pieces[0].empty?
            name = ".#{pieces[1]}"
            extension = ""
          else
            name = pieces[0]
            extension = pieces[1]
          end
        else
          name = pieces[0..-2].join(".")
          extension = pieces.last
        end
        scale_parts = name.split("@", -1)
        n = scale_parts.length == 2 ? scale_parts[1].to_i : nil
        if scale_parts.length == 2 && VARIANT_PERCENTAGES.include?(n) && n.to_s == scale_parts[1]
          atlas_basename = scale_parts[0]
          atlas_scale_enum = n
        elsif scale_parts.length <= 2
          # Any other name, hero@2x or hero@100 say, is a file of its own: drawn by its path,
          # it draws itself, never hero.png.
          atlas_basename = name
          atlas_scale_enum = 100
        else
          atlas_basename = nil
          atlas_scale_enum = nil
        end
        relative = path.start_with?(sprites_directory) ? path[sprites_directory.length..-1] : path
        relative = relative[1..-1] if relative.start_with?("/")
        { path: relative, dirname: dirname, basename: name, atlas_basename: atlas_basename,
          atlas_scale_enum: atlas_scale_enum, extension: extension }
      end
    end
  end
end
