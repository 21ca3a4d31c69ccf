// The per-tick walk over args.audio: a Hash built in a real interpreter drives sources on a
// headless mixer, and each tick's write-back and removals are checked against exact timing.
#include "unit/audio_fixture.h"

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include "script/bridge_audio.h"
#include "script/bind_cptr.h"
#include "script/engine_context.h"

// Each test builds entries in the interpreter's $audio Hash, then calls tick() to mix audio and
// walk the Hash once, as an engine tick would; the checks read back the Hash and the mixer's
// sources.
class AudioWalkTest : public AudioTest
{
protected:
    mrb_state *mrb = nullptr;
    EngineContext ctx = {};

    void SetUp() override
    {
        AudioTest::SetUp();
        // The interpreter comes from the context after attach, and ffi_module is set before
        // bind_cptr runs; the tests then name FFI::CPtr and check cptr values against it.
        engine_context_attach(&ctx, mrb_open());
        mrb = ctx.mrb;
        ctx.ffi_module = mrb_define_module(mrb, "FFI");
        bind_cptr(&ctx);
        put_tone_wav(); // 0.5 s
        // $audio starts as an empty Hash so tests can add keys to it; tick() reads the global
        // afresh each time, so a test may also reassign it.
        ruby("$audio = {}");
    }

    void TearDown() override
    {
        // The interpreter closes first, while the audio fixture it ran against is still up.
        mrb_close(mrb);
        AudioTest::TearDown();
    }

    // Runs Ruby code and turns a raised exception into a test failure with its inspect text.
    // mrb->exc is cleared so the next call starts clean and tick()'s check for a pending exception
    // is not tripped by an earlier one.
    mrb_value ruby(const char *code)
    {
        mrb_value v = mrb_load_string(mrb, code);
        if (mrb->exc) {
            mrb_value exc = mrb_obj_value(mrb->exc);
            mrb->exc = nullptr;
            mrb_value text = mrb_inspect(mrb, exc);
            ADD_FAILURE() << code << " raised " << mrb_str_to_cstr(mrb, text);
        }
        return v;
    }

    // Ruby truthiness: only nil and false give false here.
    bool ruby_true(const char *code) { return mrb_test(ruby(code)); }

    // A result that is not a Float, an Integer included, records a failure and yields -1, so a
    // playtime written back as an Integer is caught.
    double ruby_float(const char *code)
    {
        mrb_value v = ruby(code);
        EXPECT_TRUE(mrb_float_p(v)) << code;
        return mrb_float_p(v) ? mrb_float(v) : -1;
    }

    // One engine tick's audio step, after `seconds` of mixing since the last one.
    void tick(double seconds = 0.0)
    {
        // Zero seconds mixes nothing, so a tick(0) only walks; playtimes below are sums of the
        // seconds rendered since a sound started, e.g. render(0.01) plus tick(0.25) gives 0.26.
        if (seconds > 0) {
            render(seconds);
        }
        next_tick();
        audio_walk(mrb, mrb_gv_get(mrb, mrb_intern_lit(mrb, "$audio")));
        // Even when Ruby code raises inside the walk (the TouchyKey test), the walk leaves no
        // exception pending.
        EXPECT_EQ(mrb->exc, nullptr);
    }
};

TEST_F(AudioWalkTest, ANewEntryGetsItsSourceLengthAndPlaytime)
{
    ruby("$audio[:a] = { input: 'tone.wav' }; $a = $audio[:a]");
    // The first walk creates the source, writes cptr, length and playtime, and starts the sound at
    // once.
    tick();
    EXPECT_TRUE(ruby_true("$audio[:a][:cptr].is_a?(FFI::CPtr)"));
    EXPECT_DOUBLE_EQ(ruby_float("$a[:length]"), 0.5);
    EXPECT_DOUBLE_EQ(ruby_float("$a[:playtime]"), 0.0);
    EXPECT_EQ(source_count(), 1);
    EXPECT_GT(render(0.01), 0.1f) << "it plays from the tick it was added";

    tick(0.25);
    EXPECT_NEAR(ruby_float("$a[:playtime]"), 0.26, 0.001);
    ruby("$a[:length] = 99.0");
    tick(0.1);
    EXPECT_DOUBLE_EQ(ruby_float("$a[:length]"), 99.0) << "length is written only when the sound starts";
    EXPECT_NEAR(ruby_float("$a[:playtime]"), 0.36, 0.001) << "playtime every tick";

    // 0.36 + 0.2 = 0.56 passes the 0.5 s tone, so this walk finds it stopped and removes both the
    // entry and its cptr key.
    tick(0.2); // played out
    EXPECT_FALSE(ruby_true("$audio.key?(:a)"));
    EXPECT_FALSE(ruby_true("$a.key?(:cptr)"));
    EXPECT_EQ(source_count(), 0) << "a finished source is stopped in the same walk";
}

// Of the twelve entries only three survive: a Symbol input and an object whose to_s gives a name
// count as a path, while non-Hash entries, missing, nil or Array inputs, an unknown file, a
// non-CPtr cptr, a NUL byte in the name, a raising to_s and a frozen Hash all leave the Hash.
TEST_F(AudioWalkTest, MalformedEntriesAndSoundsThatCantStartLeaveTheHash)
{
    ruby(R"(
        class Named; def to_s; 'tone.wav'; end; end
        class Broken; def to_s; raise 'no name'; end; end
        $audio.merge!(
          not_a_hash: 'tone.wav', no_input: { gain: 1 }, nil_input: { input: nil },
          array_input: { input: ['tone.wav'] }, missing: { input: 'missing.wav' },
          bad_cptr: { input: 'tone.wav', cptr: 5 }, nul_byte: { input: "tone.wav\0.ogg" },
          raising_to_s: { input: Broken.new }, frozen: { input: 'tone.wav' }.freeze,
          symbol: { input: :'tone.wav' }, object: { input: Named.new }, good: { input: 'tone.wav' })
    )");
    tick();
    // The survivors keep their insertion order.
    EXPECT_TRUE(ruby_true("$audio.keys == [:symbol, :object, :good]")) << mrb_str_to_cstr(mrb, ruby("$audio.keys.inspect"));
    EXPECT_EQ(source_count(), 3);
    EXPECT_EQ(audio_cache_find("tone.wav")->ref_count, 3) << "three sources on one buffer";
}

TEST_F(AudioWalkTest, RemovingAnEntryStopsItsSourceInTheNextWalk)
{
    ruby("$audio[:a] = { input: 'tone.wav' }; $audio[:b] = { input: 'tone.wav' }");
    tick();
    ruby("$audio.delete(:a)");
    tick(0.05);
    EXPECT_EQ(source_count(), 1);
    // A fresh Hash has no cptr, so the walk treats it as new: the old :b source stops and a new
    // one starts at 0.25.
    ruby("$audio[:b] = { input: 'tone.wav', playtime: 0.25 }"); // replaced by a new entry
    tick(0.05);
    EXPECT_EQ(source_count(), 1) << "the replaced entry's source stopped, the new one started";
    EXPECT_NEAR(ruby_float("$audio[:b][:playtime]"), 0.25, 0.001);
}

TEST_F(AudioWalkTest, EntriesOfOnePathPlayIndependentlyFromOneBuffer)
{
    ruby("$audio[:a] = { input: 'tone.wav' }; $audio[:b] = { input: 'tone.wav', paused: true }");
    tick();
    tick(0.1);
    EXPECT_NEAR(ruby_float("$audio[:a][:playtime]"), 0.1, 0.001);
    EXPECT_DOUBLE_EQ(ruby_float("$audio[:b][:playtime]"), 0.0);
    // The newest source is the list head here, so b is :b's source and its prev is :a's.
    AudioSource *b = audio_source_list();
    AudioSource *a = b->prev;
    EXPECT_EQ(a->cached, b->cached);
    EXPECT_NE(a->al_source, b->al_source);
    EXPECT_EQ(a->cached->ref_count, 2);
}

TEST_F(AudioWalkTest, PauseHoldsThePositionAndResumeContinuesFromIt)
{
    ruby("$audio[:a] = { input: 'tone.wav' }");
    tick();
    tick(0.1);
    ruby("$audio[:a][:paused] = true");
    // The pause takes effect at this walk, after 0.05 more was mixed: 0.1 + 0.05 = 0.15 is held.
    tick(0.05);
    double held = ruby_float("$audio[:a][:playtime]");
    EXPECT_NEAR(held, 0.15, 0.001);
    EXPECT_LT(render(0.2), 1e-6f) << "silent while paused";
    // A walk with nothing mixed leaves the held playtime as it was.
    tick();
    EXPECT_DOUBLE_EQ(ruby_float("$audio[:a][:playtime]"), held);
    EXPECT_TRUE(ruby_true("$audio.key?(:a)")) << "a paused sound keeps its entry";
    ruby("$audio[:a][:paused] = false");
    tick();
    // The walk after unpausing resumes the source; only the 0.05 mixed after it counts.
    tick(0.05);
    EXPECT_NEAR(ruby_float("$audio[:a][:playtime]"), held + 0.05, 0.001);
}

TEST_F(AudioWalkTest, ASoundAddedPausedWaitsAtItsPlaytimeUntilResumed)
{
    ruby("$audio[:a] = { input: 'tone.wav', paused: true, playtime: 0.2 }");
    tick();
    // A sound added paused is never started, so its source stays AL_INITIAL rather than paused.
    EXPECT_EQ(source_state(audio_source_list()), AL_INITIAL);
    EXPECT_LT(render(0.1), 1e-6f);
    tick();
    EXPECT_DOUBLE_EQ(ruby_float("$audio[:a][:playtime]"), 0.2f) << "not 0: it will start from 0.2";
    // A playtime written while paused is taken as a seek, and the sound later starts from it.
    ruby("$audio[:a][:playtime] = 0");
    tick();
    ruby("$audio[:a][:paused] = false");
    tick();
    tick(0.1);
    EXPECT_NEAR(ruby_float("$audio[:a][:playtime]"), 0.1, 0.001) << "the seek made while paused counts";
}

TEST_F(AudioWalkTest, SeeksClampToTheStartAndFinishOrWrapAtTheEnd)
{
    ruby("$audio[:back] = { input: 'tone.wav' }; $audio[:end] = { input: 'tone.wav' }; "
         "$audio[:loop] = { input: 'tone.wav', looping: true }");
    tick();
    tick(0.3);
    // -5 clamps to 0; 0.5 equals the tone's length and finishes :end; 7 on the looping entry lands
    // back at 0.0.
    ruby("$audio[:back][:playtime] = -5; $audio[:end][:playtime] = 0.5; $audio[:loop][:playtime] = 7");
    tick();
    EXPECT_DOUBLE_EQ(ruby_float("$audio[:back][:playtime]"), 0.0);
    EXPECT_FALSE(ruby_true("$audio.key?(:end)")) << "a seek to the end finishes the sound";
    EXPECT_DOUBLE_EQ(ruby_float("$audio[:loop][:playtime]"), 0.0) << "a looping sound starts over";
    EXPECT_EQ(source_count(), 2);
    tick(0.1);
    EXPECT_NEAR(ruby_float("$audio[:back][:playtime]"), 0.1, 0.001);
    EXPECT_NEAR(ruby_float("$audio[:loop][:playtime]"), 0.1, 0.001);

    // Looping plays on past the end and its playtime wraps.
    tick(0.3);
    // :back reaches 0.1 + 0.3 + 0.2 = 0.6 and is removed, while :loop's 0.6 wraps past 0.5 to 0.1.
    tick(0.2);
    EXPECT_FALSE(ruby_true("$audio.key?(:back)"));
    EXPECT_TRUE(ruby_true("$audio.key?(:loop)"));
    EXPECT_NEAR(ruby_float("$audio[:loop][:playtime]"), 0.1, 0.001);
}

// A sound added at or past its end is never heard, yet the game sees it for one tick (its cptr,
// its length, its playtime at the end) before it goes as a sound that played out goes.
TEST_F(AudioWalkTest, ASoundAddedAtItsEndIsSeenForOneTickThenGoes)
{
    // Both 0.5 and 3 are at or past the 0.5 s length; the entry reports 0.5 for one tick, then
    // goes.
    for (const char *playtime : { "0.5", "3" }) {
        std::string code = std::string("$audio = { late: { input: 'tone.wav', playtime: ") + playtime + " } }";
        ruby(code.c_str());
        ruby("$late = $audio[:late]");
        tick();
        EXPECT_TRUE(ruby_true("$audio.key?(:late) && $late[:cptr].is_a?(FFI::CPtr)")) << playtime;
        EXPECT_DOUBLE_EQ(ruby_float("$late[:length]"), 0.5) << playtime;
        EXPECT_DOUBLE_EQ(ruby_float("$late[:playtime]"), 0.5) << playtime;
        EXPECT_LT(render(0.1), 1e-6f) << playtime << ": never heard";
        tick();
        EXPECT_FALSE(ruby_true("$audio.key?(:late)")) << playtime;
        EXPECT_FALSE(ruby_true("$late.key?(:cptr)")) << playtime;
        EXPECT_EQ(source_count(), 0) << playtime;
    }

    // Added paused, it waits at its end as any paused sound waits, and goes once resumed.
    ruby("$audio = { late: { input: 'tone.wav', playtime: 3, paused: true } }");
    // Paused at its end it stays, however many ticks pass, until unpaused.
    tick();
    tick(0.05);
    EXPECT_TRUE(ruby_true("$audio.key?(:late)"));
    EXPECT_DOUBLE_EQ(ruby_float("$audio[:late][:playtime]"), 0.5);
    ruby("$audio[:late][:paused] = false");
    tick();
    EXPECT_FALSE(ruby_true("$audio.key?(:late)"));
    EXPECT_LT(render(0.1), 1e-6f) << "never heard";

    // Sent back before that tick ends, it plays from where it was sent.
    ruby("$audio = { late: { input: 'tone.wav', playtime: 3 } }");
    tick();
    // Seeking back during the one tick the entry is seen keeps the sound: it starts from 0.25 and,
    // after 0.1 mixed, reads 0.35.
    ruby("$audio[:late][:playtime] = 0.25");
    tick();
    tick(0.1);
    EXPECT_NEAR(ruby_float("$audio[:late][:playtime]"), 0.35, 0.001);
    EXPECT_GT(render(0.01), 0.1f);
}

TEST_F(AudioWalkTest, GainPitchAndPositionComeFromTheEntry)
{
    // gain false, a String or a negative number each give gain 0 and silence; pitch nil falls back
    // to 1. audible means more than 0.05 peak level in 0.02 s.
    struct Case { const char *attributes; bool audible; float gain, pitch; };
    const Case cases[] = {
        { "", true, 1.0f, 1.0f },
        { "gain: false", false, 0.0f, 1.0f },
        { "gain: 'loud'", false, 0.0f, 1.0f },
        { "gain: -3", false, 0.0f, 1.0f },
        { "gain: 0.5, pitch: 2", true, 0.5f, 2.0f },
        { "pitch: nil", true, 1.0f, 1.0f },
    };
    for (const Case &c : cases) {
        // Reassigning $audio drops the previous Hash, so each case's walk stops the last case's
        // source and starts its own.
        std::string code = std::string("$audio = { s: { input: 'tone.wav', ") + c.attributes + " } }";
        ruby(code.c_str());
        tick();
        AudioSource *s = audio_source_list();
        ASSERT_NE(s, nullptr);
        ALfloat gain = -1, pitch = -1;
        alGetSourcef(s->al_source, AL_GAIN, &gain);
        alGetSourcef(s->al_source, AL_PITCH, &pitch);
        EXPECT_EQ(gain, c.gain) << c.attributes;
        EXPECT_EQ(pitch, c.pitch) << c.attributes;
        EXPECT_EQ(render(0.02) > 0.05f, c.audible) << c.attributes;
    }
    ruby("$audio = { s: { input: 'tone.wav', x: 100, y: 50.5, z: 7 } }");
    tick();
    ALfloat p[3];
    // x and y map to the source's x and z position with its y at 0; z is kept on the AudioSource
    // itself.
    alGetSource3f(audio_source_list()->al_source, AL_POSITION, &p[0], &p[1], &p[2]);
    EXPECT_EQ(p[0], 100.0f);
    EXPECT_EQ(p[1], 0.0f);
    EXPECT_EQ(p[2], 50.5f);
    EXPECT_EQ(audio_source_list()->z, 7.0f);
    EXPECT_EQ(source_count(), 1) << "each replaced Hash stopped its predecessor";
}

TEST_F(AudioWalkTest, ACptrDrivesOnlyTheLiveSourceItWasMadeFor)
{
    ruby("$audio[:a] = { input: 'tone.wav' }");
    tick();
    tick(0.1);
    // A copy of a playing entry plays a sound of its own from where the copy was made.
    ruby("$audio[:copy] = $audio[:a].dup");
    tick();
    EXPECT_EQ(source_count(), 2);
    EXPECT_FALSE(ruby_true("$audio[:copy][:cptr].equal?($audio[:a][:cptr])"));
    ruby("$audio[:copy][:paused] = true");
    tick(0.1);
    // :a runs 0.1 before the copy and 0.1 after it: 0.2.
    EXPECT_NEAR(ruby_float("$audio[:a][:playtime]"), 0.2, 0.001) << "pausing the copy left the original alone";

    // An entry put back after its sound was stopped, or with a forged CPtr, starts afresh.
    ruby("$old = $audio.delete(:a)");
    tick();
    EXPECT_EQ(source_count(), 1);
    // $old's cptr points at a stopped source and FFI::CPtr.new at none, so both get new sources;
    // with :copy that makes three.
    ruby("$old[:playtime] = 0; $audio[:back] = $old; $audio[:forged] = { input: 'tone.wav', cptr: FFI::CPtr.new }");
    tick();
    EXPECT_EQ(source_count(), 3);
    tick(0.05);
    EXPECT_NEAR(ruby_float("$audio[:back][:playtime]"), 0.05, 0.001);
    EXPECT_NEAR(ruby_float("$audio[:forged][:playtime]"), 0.05, 0.001);
    EXPECT_TRUE(ruby_true("$audio.values.map { |e| e[:cptr] }.uniq.size == 3"));
}

// nil, an Array, an exception object and a frozen Hash are each skipped whole: nothing stops or is
// written back.
TEST_F(AudioWalkTest, AnAnswerThatIsNoUsableHashChangesNothing)
{
    ruby("$audio[:a] = { input: 'tone.wav' }");
    tick();
    ruby("$kept = $audio");
    for (const char *answer : { "$audio = nil", "$audio = [1]", "$audio = RuntimeError.new('x')",
                                "$audio = $kept.dup.freeze" }) {
        ruby(answer);
        tick(0.05);
        EXPECT_EQ(source_count(), 1) << answer << ": nothing stopped";
    }
    ruby("$audio = $kept");
    tick();
    // Four tick(0.05) calls played while $audio was unusable, and the restored Hash's next walk
    // reads 0.2.
    EXPECT_NEAR(ruby_float("$audio[:a][:playtime]"), 0.2, 0.001) << "the sound played on meanwhile";
}

TEST_F(AudioWalkTest, AnExceptionInsideTheWalkLeavesEverySourceInPlace)
{
    // TouchyKey raises from hash and eql? once $touchy is set, so the walk fails on reaching that
    // key.
    ruby("class TouchyKey; def hash; raise 'touched' if $touchy; 1; end; def eql?(o); raise 'touched' if $touchy; equal?(o); end; end");
    ruby("$audio[:a] = { input: 'tone.wav' }; $audio[:b] = { input: 'tone.wav' }");
    tick();
    // The touchy key is added last, so :b is walked before the failure while :a's stop and the new
    // entry's start are both left undone.
    ruby("$audio.delete(:a); $audio[TouchyKey.new] = { input: 'tone.wav' }; $touchy = true");
    tick(0.05); // reading the entry under the touchy key raises inside the walk
    EXPECT_EQ(source_count(), 2) << "an interrupted walk stops nothing";
    EXPECT_FALSE(ruby_true("$audio.values.last.key?(:cptr)")) << "the walk stopped at the touchy key";
    EXPECT_NEAR(ruby_float("$audio[:b][:playtime]"), 0.05, 0.001) << "entries before the failure were updated";
    ruby("$touchy = false");
    // With the key harmless again, a full walk stops :a's source and starts the new one: still
    // two.
    tick();
    EXPECT_EQ(source_count(), 2) << "the next complete walk stopped :a's source and started the new one";
    EXPECT_TRUE(ruby_true("$audio.values.all? { |e| e[:cptr] }"));
}

// A sound that takes more than a tick to decode: its entry has its cptr at once, length 0.0 and
// the playtime it will start from while the ticks go on; it starts, and gains its length, in the
// tick after the loading queue is done. One the queue refuses leaves the Hash.
TEST_F(AudioWalkTest, AnEntryWhoseSoundIsDecodingShowsItAndStartsWhenDecoded)
{
    // The loop below allows up to 60000 ticks, 1 ms apart, for decoding to finish; until then
    // length stays 0.0 and playtime 2.
    put("long.mp3", make_mp3_bomb(20000)); // 92 MB decoded
    ruby("$audio[:m] = { input: 'long.mp3', playtime: 2 }; $m = $audio[:m]");
    tick();
    EXPECT_TRUE(ruby_true("$m[:cptr].is_a?(FFI::CPtr)"));
    EXPECT_DOUBLE_EQ(ruby_float("$m[:length]"), 0.0);
    EXPECT_DOUBLE_EQ(ruby_float("$m[:playtime]"), 2.0);
    int loading_ticks = 0;
    while (ruby_float("$m[:length]") == 0.0 && loading_ticks < 60000) {
        EXPECT_DOUBLE_EQ(ruby_float("$m[:playtime]"), 2.0);
        SDL_Delay(1);
        tick();
        loading_ticks++;
    }
    // 480 s is the decoded length of this input; the sound starts at the asked 2.0.
    EXPECT_NEAR(ruby_float("$m[:length]"), 480.0, 0.01);
    EXPECT_DOUBLE_EQ(ruby_float("$m[:playtime]"), 2.0) << "it starts where it was asked to";
    EXPECT_EQ(source_state(audio_source_list()), AL_PLAYING);
    tick(0.1);
    EXPECT_NEAR(ruby_float("$m[:playtime]"), 2.1, 0.001);

    // With the limit set to 16 MB, the 230 MB decode is refused on the loading queue and the entry
    // shows until that refusal reaches a walk.
    audio_set_limits(16 * 1024 * 1024, 0);
    put("huge.mp3", make_mp3_bomb(50000)); // 1.2 MB, 230 MB decoded: refused on the loading queue
    ruby("$audio[:h] = { input: 'huge.mp3' }");
    tick();
    EXPECT_TRUE(ruby_true("$audio.key?(:h)"));
    for (int i = 0; i < 60000 && ruby_true("$audio.key?(:h)"); i++) {
        SDL_Delay(1);
        tick();
    }
    EXPECT_FALSE(ruby_true("$audio.key?(:h)"));
    EXPECT_EQ(source_count(), 1) << "its source stopped; the long sound plays on";
    // Limits are set back to 0, 0 before the test ends.
    audio_set_limits(0, 0);
}
