# sound_queue.rb - the runtime's sound queue. The engine plays exactly the sounds listed in
# args.audio; games may instead push sound files onto outputs.sounds of any pass or call
# queue_sound / queue_music / stop_music, and at the end of each step migrate_legacy_sounds
# turns those requests into args.audio entries with fixed keys. Mixed into the runtime object,
# which provides args.
module Vyr
  module SoundQueue
    SOUND_ONCE = 0
    SOUND_MUSIC = 1
    SOUND_STOP_MUSIC = 2
    MUSIC_KEY = :VYR_LEGACY_AUDIO_API_MUSIC

    def sound_queue_init
      @sound_queue = []
      @legacy_sound_index = 0
      @current_music = nil
    end

    def audio
      @args.audio
    end

    def queue_sound(path)
      @sound_queue << [path, SOUND_ONCE, 0]
    end

    # Asking again for the music that is already queued or playing does nothing, so a game
    # may push the same music file every tick.
    def queue_music(path, repeat)
      return if path == @current_music
      @sound_queue << [path, SOUND_MUSIC, repeat ? 1 : 0]
      @current_music = path
    end

    def stop_music
      @sound_queue << ['', SOUND_STOP_MUSIC, 0]
      @current_music = nil
    end

    # A .wav file plays once; .ogg and .mp3 files are music and loop. Other names (an
    # upper-case extension too) are dropped.
    def dequeue_sounds(pass)
      sounds = pass.sounds
      return unless sounds
      sounds.each do |sound|
        path = sound_path(sound)
        next unless path.is_a?(String)
        if path.end_with?('.wav')
          queue_sound(path)
        elsif path.end_with?('.ogg') || path.end_with?('.mp3')
          queue_music(path, true)
        end
      end
      sounds.clear
    end

    def migrate_legacy_sounds
      (@args.passes || []).each { |pass| dequeue_sounds(pass) if pass }
      requests = @sound_queue
      @sound_queue = []
      requests.each do |path, kind, repeat|
        case kind
        when SOUND_ONCE
          @legacy_sound_index += 1
          audio[:"VYR_LEGACY_AUDIO_API_SOUND_#{@legacy_sound_index}"] = { input: path }
        when SOUND_MUSIC
          audio[MUSIC_KEY] = { input: path, looping: repeat != 0 }
        when SOUND_STOP_MUSIC
          audio.delete(MUSIC_KEY)
        end
      end
    end

    private

    def sound_path(sound)
      case sound
      when String then sound
      when Hash then sound[:path]
      else sound.respond_to?(:path) ? sound.path : nil
      end
    end
  end
end
