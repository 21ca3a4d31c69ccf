# Vyr::SoundQueue on a stand-in runtime: outputs.sounds and the queue methods become
# args.audio entries with fixed keys at the end of each step.
class SoundQueueArgs
  attr_accessor :audio, :passes

  def initialize
    @audio = {}
    @passes = []
  end
end

class SoundQueuePass
  attr_accessor :sounds

  def initialize(*sounds)
    @sounds = sounds
  end
end

SoundQueueSound = Struct.new(:path)

class SoundQueueRuntime
  include Vyr::SoundQueue
  attr_reader :args

  def initialize
    @args = SoundQueueArgs.new
    sound_queue_init
  end

  # One step's end: the passes the game filled, then the migration.
  def step(*passes)
    @args.passes = passes
    migrate_legacy_sounds
    @args.audio
  end
end

def sound_key(n)
  :"VYR_LEGACY_AUDIO_API_SOUND_#{n}"
end

assert 'each .wav pushed onto outputs.sounds plays once under its own numbered key' do
  rt = SoundQueueRuntime.new
  target = SoundQueuePass.new(SoundQueueSound.new('sounds/hit.wav'))
  screen = SoundQueuePass.new(SoundQueueSound.new('sounds/jump.wav'), { path: 'sounds/jump.wav' })
  audio = rt.step(target, screen)
  assert_equal({ sound_key(1) => { input: 'sounds/hit.wav' },
                 sound_key(2) => { input: 'sounds/jump.wav' },
                 sound_key(3) => { input: 'sounds/jump.wav' } }, audio)
  assert_equal [], target.sounds
  assert_equal [], screen.sounds
  rt.step(SoundQueuePass.new(SoundQueueSound.new('sounds/hit.wav')))
  assert_equal({ input: 'sounds/hit.wav' }, audio[sound_key(4)], 'the count goes on across steps')
  assert_equal rt.args.audio, rt.audio
end

assert 'music pushed every step starts once and keeps its entry; mp3 loops like ogg' do
  rt = SoundQueueRuntime.new
  audio = rt.step(SoundQueuePass.new(SoundQueueSound.new('music/theme.ogg')))
  entry = audio[:VYR_LEGACY_AUDIO_API_MUSIC]
  assert_equal({ input: 'music/theme.ogg', looping: true }, entry)
  entry[:cptr] = :engine_source
  3.times { rt.step(SoundQueuePass.new(SoundQueueSound.new('music/theme.ogg'))) }
  assert_true audio[:VYR_LEGACY_AUDIO_API_MUSIC].equal?(entry), 'the playing entry is left alone'
  rt.step(SoundQueuePass.new(SoundQueueSound.new('music/boss.mp3')))
  assert_equal({ input: 'music/boss.mp3', looping: true }, audio[:VYR_LEGACY_AUDIO_API_MUSIC])
  assert_equal [:VYR_LEGACY_AUDIO_API_MUSIC], audio.keys
end

assert 'stop_music removes the music entry and lets the same file be queued again' do
  rt = SoundQueueRuntime.new
  rt.queue_music('music/theme.ogg', false)
  audio = rt.step
  assert_equal({ input: 'music/theme.ogg', looping: false }, audio[:VYR_LEGACY_AUDIO_API_MUSIC])
  rt.stop_music
  rt.step
  assert_false audio.key?(:VYR_LEGACY_AUDIO_API_MUSIC)
  rt.queue_music('music/theme.ogg', :yes)
  rt.step
  assert_equal({ input: 'music/theme.ogg', looping: true }, audio[:VYR_LEGACY_AUDIO_API_MUSIC])
  # Requests apply in order within a step.
  rt.stop_music
  rt.queue_music('music/other.ogg', true)
  rt.step
  assert_equal 'music/other.ogg', audio[:VYR_LEGACY_AUDIO_API_MUSIC][:input]
  rt.queue_music('music/third.ogg', true)
  rt.stop_music
  rt.step
  assert_false audio.key?(:VYR_LEGACY_AUDIO_API_MUSIC)
end

assert 'names with another or an upper-case extension are dropped, and the pass is cleared' do
  rt = SoundQueueRuntime.new
  pass = SoundQueuePass.new(SoundQueueSound.new('sounds/HIT.WAV'), SoundQueueSound.new('notes.txt'),
                            SoundQueueSound.new(nil), 'sounds/plain.wav')
  audio = rt.step(pass)
  assert_equal({ sound_key(1) => { input: 'sounds/plain.wav' } }, audio)
  assert_equal [], pass.sounds
end

assert 'queued sounds merge with the entries the game put into args.audio itself' do
  rt = SoundQueueRuntime.new
  rt.args.audio[:mine] = { input: 'sounds/own.ogg', gain: 0.5 }
  rt.queue_sound('sounds/click.wav')
  audio = rt.step
  assert_equal [:mine, sound_key(1)], audio.keys
  assert_equal 0.5, audio[:mine][:gain]
end
