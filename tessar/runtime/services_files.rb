# runtime/services_files.rb - the runtime object's file services for games beyond reading and
# writing: listing, deleting where write_file writes, pictures as pixels, the game directory
# as a path, a URL and an id, and running outside commands.
module Vyr
  class Runtime
    # Lists dir on the virtual file system's search path, the game directory first.
    def list_files(dir)
      @ffi_file.list(dir)
    end

    # Deletes below the game directory, where write_file puts files.
    def delete_file(path)
      @ffi_file.delete_in_game_dir(path)
    end

    def delete_file_if_exist(path)
      delete_file(path) if stat_file(path)
    end

    def delete_file_if_exist?(path)
      delete_file_if_exist(path)
      true
    end

    # [pixels, w, h]: w x h x 4 bytes RGBA, rows top to bottom; nil when it can't be decoded.
    def load_image(file_name)
      @ffi_file.load_image(file_name)
    end

    def get_pixels(path)
      image = load_image(path)
      return nil unless image
      { pixels: image[0], w: image[1], h: image[2] }
    end

    def get_relative_game_dir
      dir = get_game_dir
      base = get_base_dir
      dir = dir.split(base).join unless base.empty?
      dir = dir[2..-1] if dir.start_with?("./") || dir.start_with?(".\\")
      dir
    end

    URL_SAFE_BYTES = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/"

    def self.url_encode_path(path)
      path.bytes.map { |b| URL_SAFE_BYTES.include?(b.chr) ? b.chr : "%%%02X" % b }.join
    end

    def get_game_dir_url(additional_directories = "")
      path = File.expand_path(File.join(get_game_dir, additional_directories.to_s))
      "file://" + Runtime.url_encode_path(path)
    end

    def open_game_dir(additional_directories = "")
      openurl(get_game_dir_url(additional_directories))
    end

    # The value the engine named its log after: the registered game id.
    def get_game_id
      id = @ffi_misc.cvar_get("game_metadata.gameid")
      id.nil? || id.to_s.strip.empty? ? "hello-SDL" : id.to_s.strip
    end

    # A String is the developer's own shell command; an Array runs its program with every
    # element quoted, so no element can change what the shell does.
    def exec(cmd)
      `#{Runtime.shell_command(cmd)}`
    end

    def system(cmd)
      output = exec(cmd)
      puts output
      output
    end

    def self.shell_command(cmd)
      return cmd.to_s unless cmd.is_a?(Array)
      cmd.map { |part| "'" + part.to_s.gsub("'", "'\\\\''") + "'" }.join(" ")
    end

    def dlopen(name)
      @ffi_misc.vyr_dlopen(name)
    end

    def disable_nil_coersion!
      return nil if $disable_nil_coersion
      $disable_nil_coersion = true
      nil.unassign_method_missing
      NilClassFalseClass.instance_methods(false).each do |m|
        [NilClass, FalseClass].each do |klass|
          klass.send(:undef_method, m) if klass.method_defined?(m)
        end
      end
      nil
    end

    def toast(id, *messages)
      @console.toast(id, *messages)
    end
  end
end
