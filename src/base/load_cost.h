// load_cost.h - what each kind of loading work costs, in the one unit the in-line budget
// (inline_budget.h) and the loading queue's order (work_queue.h) share: about a byte read or
// made. A cost is known before the work starts, from the file's size and what its header says.
#pragma once

#include <cstdint>

// The bytes an image's header query may read (skips don't count): a header is a few hundred
// bytes after chunks that are skipped, so a longer search is a file of filler, and fails.
constexpr int64_t LOAD_HEADER_READ_LIMIT = 1024 * 1024;

// Reading a header: what it may read.
inline int64_t load_cost_header(int64_t file_bytes)
{
    return file_bytes < LOAD_HEADER_READ_LIMIT ? file_bytes : LOAD_HEADER_READ_LIMIT;
}

// Decoding an image of w x h pixels from a file of file_bytes: the pixels made and the file read.
inline int64_t load_cost_image(int64_t w, int64_t h, int64_t file_bytes)
{
    return w * h * 4 + file_bytes;
}

// Reading and checking a font: it is read once and walked about once.
inline int64_t load_cost_font(int64_t file_bytes)
{
    return 2 * file_bytes;
}

// What a byte of a sound's samples costs the decoder that makes it, measured against the in-line
// budget's unit (about 1.2 ns: 24 MiB in some 30 ms) with bench/sound_cost_bench and
// bench/wav_slices_bench: copied from a PCM WAV file 0.6 ns, decoded from MP3 frames 2.5 ns, from
// ADPCM blocks (and the other encodings SDL's loader decodes in memory) 9.5 ns, from Vorbis
// packets 14.5 ns.
constexpr int64_t LOAD_COST_SOUND_COPIED = 1;
constexpr int64_t LOAD_COST_SOUND_MP3 = 2;
constexpr int64_t LOAD_COST_SOUND_ADPCM = 8;
constexpr int64_t LOAD_COST_SOUND_VORBIS = 12;
// A codebook entry or lookup value of a Vorbis setup header: libvorbis builds a table for each
// before it decodes a sample, 50 ns an entry for one codebook of 65,536 entries and 130 ns for
// sixteen of them (the most a file may have), whose tables outgrow the processor's caches.
constexpr int64_t LOAD_COST_CODEBOOK_UNIT = 128;

// A step of a walk over a sound's headers that can take many steps a byte, counted whatever comes
// of the decode: a codebook entry (or a run of entries of one length) a Vorbis setup header lists,
// 3 to 6 ns, and an MP3 frame header read past the first of a chain while looking for the stream,
// 14 to 20 ns. Over the costliest files of 256 KB these walks take 3 to 7 ms.
constexpr int64_t LOAD_COST_CODEBOOK_STEP = 4;
constexpr int64_t LOAD_COST_MP3_CHAIN_STEP = 16;

// Decoding a sound from a file of file_bytes to decoded_bytes of samples, per_decoded_byte each
// (one of LOAD_COST_SOUND_*), after building the tables of codebook_units codebook entries and
// lookup values (Vorbis; 0 for the others).
inline int64_t load_cost_sound(int64_t file_bytes, int64_t decoded_bytes, int64_t per_decoded_byte,
                               int64_t codebook_units)
{
    return file_bytes + decoded_bytes * per_decoded_byte + codebook_units * LOAD_COST_CODEBOOK_UNIT;
}
