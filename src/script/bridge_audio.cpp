// bridge_audio.cpp - reads args.audio entries into sound sources once per tick and writes the
// sources' state back. A source is claimed by at most one entry per walk; the sources the walk
// created that no entry claimed, or that finished, are stopped at its end. An entry whose sound
// is still decoding on the loading queue has its cptr, length 0.0 and the playtime it will
// start from; its length is written in the tick it starts.
// The list is never relinked during the walk, so an exception that cuts it short leaves
// every source where it was.
#include "script/bridge_audio.h"

#include <cstring>
#include <mruby/array.h>
#include <mruby/error.h>
#include <mruby/hash.h>
#include <mruby/string.h>

#include "base/log.h"
#include "script/bind_cptr.h"
#include "script/bridge_cmdbuf.h"

struct AudioWalk
{
    mrb_value audio;
    uint64_t serial;
    mrb_sym input, cptr, length, playtime, x, y, z, gain, pitch, looping, paused;
};

static uint64_t walk_serial;

// The walk's own state of a source rides in its user word, which the audio layer never
// touches: the serial of the last walk that claimed it, never 0 for a source the walk started
// (and 0 for any other source).
static_assert(sizeof(uintptr_t) >= sizeof(uint64_t), "a walk serial fits a source's user word");

static uint64_t claimed_in(const AudioSource *s)
{
    return (uint64_t)(uintptr_t)s->user;
}

static void claim(AudioSource *s, uint64_t serial)
{
    s->user = (void *)(uintptr_t)serial;
}

static mrb_value entry_get(mrb_state *mrb, mrb_value entry, mrb_sym key)
{
    return mrb_hash_fetch(mrb, entry, mrb_symbol_value(key), mrb_nil_value());
}

static void entry_set(mrb_state *mrb, mrb_value entry, mrb_sym key, mrb_value value)
{
    mrb_hash_set(mrb, entry, mrb_symbol_value(key), value);
}

static float gain_or_pitch(mrb_value v)
{
    return mrb_nil_p(v) ? 1.0f : value_to_float_or(v, 0.0f);
}

// Numbers (Integer or Float) or 0, gain and pitch 1.0 when nil or absent, flags by
// truthiness. Hash values are read directly; no script code runs.
static void read_attributes(mrb_state *mrb, const AudioWalk *w, mrb_value entry, AudioSource *s)
{
    s->x = value_to_float_or(entry_get(mrb, entry, w->x), 0.0f);
    s->y = value_to_float_or(entry_get(mrb, entry, w->y), 0.0f);
    s->z = value_to_float_or(entry_get(mrb, entry, w->z), 0.0f);
    s->requested_offset_s = value_to_float_or(entry_get(mrb, entry, w->playtime), 0.0f);
    s->gain = gain_or_pitch(entry_get(mrb, entry, w->gain));
    s->pitch = gain_or_pitch(entry_get(mrb, entry, w->pitch));
    s->looping = mrb_test(entry_get(mrb, entry, w->looping)) ? 1 : 0;
    s->paused = mrb_test(entry_get(mrb, entry, w->paused)) ? 1 : 0;
}

static void intern_keys(mrb_state *mrb, AudioWalk *w)
{
    w->input = mrb_intern_lit(mrb, "input");
    w->cptr = mrb_intern_lit(mrb, "cptr");
    w->length = mrb_intern_lit(mrb, "length");
    w->playtime = mrb_intern_lit(mrb, "playtime");
    w->x = mrb_intern_lit(mrb, "x");
    w->y = mrb_intern_lit(mrb, "y");
    w->z = mrb_intern_lit(mrb, "z");
    w->gain = mrb_intern_lit(mrb, "gain");
    w->pitch = mrb_intern_lit(mrb, "pitch");
    w->looping = mrb_intern_lit(mrb, "looping");
    w->paused = mrb_intern_lit(mrb, "paused");
}

static mrb_value call_to_s(mrb_state *mrb, void *value)
{
    return mrb_obj_as_string(mrb, *(mrb_value *)value);
}

// The entry's input as a NUL-terminated path, or NULL: nil, an Array, a text holding a NUL
// byte (it would name another file) or an object whose to_s raises.
static const char *input_path(mrb_state *mrb, mrb_value input)
{
    if (mrb_nil_p(input) || mrb_array_p(input)) {
        return nullptr;
    }
    mrb_value text;
    if (mrb_string_p(input) || mrb_symbol_p(input) || mrb_integer_p(input)) {
        text = mrb_obj_as_string(mrb, input);
    } else {
        mrb_bool failed = FALSE;
        text = mrb_protect_error(mrb, call_to_s, &input, &failed);
        if (failed) {
            return nullptr;
        }
    }
    if (!mrb_string_p(text) || memchr(RSTRING_PTR(text), 0, (size_t)RSTRING_LEN(text))) {
        return nullptr;
    }
    return mrb_str_to_cstr(mrb, text);
}

// Writes the play position back; a finished sound loses cptr and its entry (the source is
// stopped at the end of the walk).
static void write_back(mrb_state *mrb, AudioWalk *w, mrb_value key, mrb_value entry, AudioSource *s)
{
    claim(s, w->serial);
    entry_set(mrb, entry, w->playtime, mrb_float_value(mrb, s->applied_offset_s));
    if (s->finished) {
        mrb_hash_delete_key(mrb, entry, mrb_symbol_value(w->cptr));
        mrb_hash_delete_key(mrb, w->audio, key);
    }
}

static void start_sound(mrb_state *mrb, AudioWalk *w, mrb_value key, mrb_value entry)
{
    const char *path = input_path(mrb, entry_get(mrb, entry, w->input));
    if (!path) {
        mrb_hash_delete_key(mrb, w->audio, key);
        return;
    }
    AudioSource request;
    memset(&request, 0, sizeof request);
    request.input_kind = AUDIO_INPUT_FILE;
    request.path = path;
    claim(&request, w->serial);
    read_attributes(mrb, w, entry, &request);
    AudioSource *s = audio_play_source(&request);
    if (!s) {
        static bool no_output_logged;
        if (!audio_is_running() && !no_output_logged) {
            // The device opens after start-up, so its failure shows here rather than there.
            no_output_logged = true;
            log_error("Audio", "Couldn't initialize audio: no sound plays");
        }
        mrb_hash_delete_key(mrb, w->audio, key);
        return;
    }
    entry_set(mrb, entry, w->cptr, cptr_wrap(mrb, CPTR_AUDIO_SOURCE, s));
    entry_set(mrb, entry, w->length, mrb_float_value(mrb, s->length_s));
    write_back(mrb, w, key, entry, s);
}

static void walk_entry(mrb_state *mrb, AudioWalk *w, mrb_value key)
{
    mrb_value entry = mrb_hash_fetch(mrb, w->audio, key, mrb_undef_value());
    if (mrb_undef_p(entry)) {
        return; // gone meanwhile (an input's to_s may change the Hash)
    }
    if (!mrb_hash_p(entry) || mrb_frozen_p(mrb_basic_ptr(entry))) {
        mrb_hash_delete_key(mrb, w->audio, key);
        return;
    }
    mrb_value ptr = entry_get(mrb, entry, w->cptr);
    if (mrb_nil_p(ptr)) {
        start_sound(mrb, w, key, entry);
        return;
    }
    if (!mrb_data_p(ptr)) {
        mrb_hash_delete_key(mrb, w->audio, key);
        return;
    }
    AudioSource *s = (AudioSource *)cptr_resolve(mrb, ptr, CPTR_AUDIO_SOURCE);
    if (!s || claimed_in(s) == 0 || claimed_in(s) == w->serial) {
        // A copied entry, one put back after its sound was stopped, or a forged pointer:
        // it plays a sound of its own rather than drive (or read) someone else's record.
        start_sound(mrb, w, key, entry);
        return;
    }
    read_attributes(mrb, w, entry, s);
    bool was_loading = s->loading;
    audio_update_source(s);
    if (was_loading && !s->loading) {
        // Its sound has been decoded and starts now: its length is known at last.
        entry_set(mrb, entry, w->length, mrb_float_value(mrb, s->length_s));
    }
    write_back(mrb, w, key, entry, s);
}

static mrb_value walk_entries(mrb_state *mrb, void *data)
{
    AudioWalk *w = (AudioWalk *)data;
    mrb_value keys = mrb_hash_keys(mrb, w->audio);
    int arena = mrb_gc_arena_save(mrb);
    for (mrb_int i = 0; i < RARRAY_LEN(keys); i++) {
        walk_entry(mrb, w, mrb_ary_ref(mrb, keys, i));
        mrb_gc_arena_restore(mrb, arena);
    }
    return mrb_nil_value();
}

static void stop_unclaimed(uint64_t serial)
{
    AudioSource *s = audio_source_list();
    while (s) {
        AudioSource *older = s->prev;
        if (claimed_in(s) != 0 && (claimed_in(s) != serial || s->finished)) {
            audio_stop_source(s);
        }
        s = older;
    }
}

void audio_walk(mrb_state *mrb, mrb_value audio)
{
    audio_finish_loads();
    if (!mrb_hash_p(audio) || mrb_frozen_p(mrb_basic_ptr(audio))) {
        return;
    }
    AudioWalk w;
    w.audio = audio;
    w.serial = ++walk_serial;
    intern_keys(mrb, &w);
    mrb_bool failed = FALSE;
    mrb_value exc = mrb_protect_error(mrb, walk_entries, &w, &failed);
    if (failed) {
        log_warn("Audio", "args.audio was not walked to the end (%s); no sound was stopped this tick",
                 mrb_obj_classname(mrb, exc));
        return;
    }
    stop_unclaimed(w.serial);
}
