// The decoders below the cache, where a decoder thread's cancel reaches them. WAV files that SDL's
// loader decodes in memory (ADPCM, A-law, mu-law, 24-bit PCM) are handed to it a slice at a time:
// the samples are byte for byte what one call over the whole file makes, a file it refuses whole
// is refused, and a cancel stops the decode between slices. A decode cancelled before it begins
// reads next to nothing of its file, whatever the decoder. An Ogg Vorbis setup header whose
// codebooks name more entries than any encoder writes is kept from libvorbis.
#include "unit/audio_fixture.h"

#include <SDL.h>

#include <fstream>
#include <random>

#include "audio/audio_internal.h"

namespace
{

struct WavBytes
{
    std::string bytes;
    void u16(uint16_t v) { bytes.append({ (char)(v & 0xFF), (char)(v >> 8) }); }
    void u32(uint32_t v) { u16((uint16_t)v), u16((uint16_t)(v >> 16)); }
};

// A WAV file of format tag `tag` with the fmt fields after wBitsPerSample in `extra` (its cbSize
// first), holding `data`; data_claims, when not 0, is what the data chunk's size says.
std::string make_wav_file(uint16_t tag, uint16_t channels, uint16_t block_align, uint16_t bits, const std::string &extra,
                          const std::string &data, uint32_t data_claims = 0)
{
    WavBytes fmt;
    fmt.u16(tag);
    fmt.u16(channels);
    fmt.u32(22050);
    fmt.u32(22050u * block_align);
    fmt.u16(block_align);
    fmt.u16(bits);
    fmt.bytes += extra;
    WavBytes w;
    w.bytes = "RIFF";
    w.u32((uint32_t)(4 + 8 + fmt.bytes.size() + (fmt.bytes.size() & 1) + 8 + data.size()));
    w.bytes += "WAVEfmt ";
    w.u32((uint32_t)fmt.bytes.size());
    w.bytes += fmt.bytes + std::string(fmt.bytes.size() & 1, '\0');
    // A chunk the loader steps over before the samples.
    w.bytes += "LIST";
    w.u32(5);
    w.bytes += std::string("INFO!\0", 6);
    w.bytes += "data";
    w.u32(data_claims ? data_claims : (uint32_t)data.size());
    return w.bytes + data;
}

// Noise in blocks of block_align bytes, each block's header made one the decoder takes: an MS
// ADPCM predictor names one of the seven coefficient pairs (bad_block: one past them, in the
// block at that index, which the loader refuses).
std::string make_blocks(size_t bytes, size_t block_align, uint16_t ms_adpcm_channels, size_t bad_block = SIZE_MAX)
{
    std::mt19937 noise(7);
    std::string data(bytes, '\0');
    for (char &c : data) {
        c = (char)(noise() & 0xFF);
    }
    for (size_t block = 0; ms_adpcm_channels && block * block_align < bytes; block++) {
        for (size_t c = 0; c < ms_adpcm_channels && block * block_align + c < bytes; c++) {
            data[block * block_align + c] = (char)(block == bad_block ? 8 : (uint8_t)data[block * block_align + c] % 7);
        }
    }
    return data;
}

std::string ms_adpcm_extra(uint16_t channels, uint16_t block_align)
{
    static const int16_t coefficients[14] = { 256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232 };
    WavBytes e;
    e.u16(32);
    e.u16((uint16_t)((block_align - 7 * channels) * 2 / channels + 2));
    e.u16(7);
    for (int16_t c : coefficients) {
        e.u16((uint16_t)c);
    }
    return e.bytes;
}

std::string ima_extra(uint16_t channels, uint16_t block_align)
{
    WavBytes e;
    e.u16(2);
    e.u16((uint16_t)((block_align - 4 * channels) * 2 / channels + 1));
    return e.bytes;
}

// IMA ADPCM named by an EXTENSIBLE format's subformat GUID, its samples per block where the
// valid bits go.
std::string ima_extensible_extra(uint16_t channels, uint16_t block_align)
{
    WavBytes e;
    e.u16(22);
    e.u16((uint16_t)((block_align - 4 * channels) * 2 / channels + 1));
    e.u32(3);
    e.bytes += std::string("\x11\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    return e.bytes;
}

struct Loaded
{
    bool ok = false;
    SDL_AudioFormat format = 0;
    int channels = 0, rate = 0, slices = 0;
    std::string samples;
};

// SDL's loader over the whole file at once.
Loaded load_whole(const std::string &bytes)
{
    Loaded l;
    SDL_AudioSpec spec;
    Uint8 *samples = nullptr;
    Uint32 size = 0;
    SDL_RWops *rw = SDL_RWFromConstMem(bytes.data(), (int)bytes.size());
    if (SDL_LoadWAV_RW(rw, 1, &spec, &samples, &size)) {
        l = Loaded{ true, spec.format, spec.channels, spec.freq, 0, std::string((const char *)samples, size) };
        SDL_FreeWAV(samples);
    }
    return l;
}

// The engine's WAV path over the file at path; rw_wrap, when given, stands between the loader
// and the stream audio_wav_open made.
Loaded load_sliced(const char *path, const SDL_atomic_t *cancel = nullptr,
                   const std::function<SDL_RWops *(SDL_RWops *, const AudioWavLayout &)> &rw_wrap = nullptr)
{
    Loaded l;
    AudioDecodeNotes notes{};
    uint64_t estimate = 0;
    AudioWavLayout layout;
    SDL_RWops *rw = audio_wav_open(path, AUDIO_MAX_SOUND_BYTES, cancel, &notes, &estimate, &layout);
    if (!rw) {
        return l;
    }
    EXPECT_TRUE(layout.sliced) << path;
    AudioWavLoaded wav;
    if (audio_wav_load(rw_wrap ? rw_wrap(rw, layout) : rw, &layout, estimate, cancel, &wav, &notes) == 0) {
        l = Loaded{ true, wav.spec.format, wav.spec.channels, wav.spec.freq, wav.slices,
                    std::string((const char *)wav.samples, wav.size) };
        SDL_FreeWAV(wav.samples);
    } else {
        EXPECT_EQ(wav.samples, nullptr) << path;
    }
    l.slices = wav.slices;
    return l;
}

// Counts the reads of a stream's bytes from `from` on, and sets `cancel` with the read that makes
// them `cancel_at`; the inner stream is closed with it.
struct CountingStream
{
    SDL_RWops *inner;
    int64_t from;
    int reads, cancel_at;
    SDL_atomic_t *cancel;
};

SDL_RWops *counting_stream(CountingStream *c)
{
    SDL_RWops *rw = SDL_AllocRW();
    rw->hidden.unknown.data1 = c;
    rw->size = [](SDL_RWops *r) { return SDL_RWsize(((CountingStream *)r->hidden.unknown.data1)->inner); };
    rw->seek = [](SDL_RWops *r, Sint64 offset, int whence) {
        return SDL_RWseek(((CountingStream *)r->hidden.unknown.data1)->inner, offset, whence);
    };
    rw->read = [](SDL_RWops *r, void *p, size_t size, size_t n) {
        CountingStream *c = (CountingStream *)r->hidden.unknown.data1;
        if (SDL_RWtell(c->inner) >= c->from && ++c->reads == c->cancel_at) {
            SDL_AtomicSet(c->cancel, 1);
        }
        return SDL_RWread(c->inner, p, size, n);
    };
    rw->write = [](SDL_RWops *, const void *, size_t, size_t) { return (size_t)0; };
    rw->close = [](SDL_RWops *r) {
        int result = SDL_RWclose(((CountingStream *)r->hidden.unknown.data1)->inner);
        SDL_FreeRW(r);
        return result;
    };
    return rw;
}

} // namespace

// The bytes this process has read through read(2) and its kind.
uint64_t bytes_read_by_process()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

// While in scope, sets flag as SDL's allocator is asked for a block of exactly `bytes`.
class SetAtAllocation
{
public:
    SetAtAllocation(size_t bytes, SDL_atomic_t *flag)
    {
        size = bytes;
        target = flag;
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        real_malloc = malloc_;
        SDL_SetMemoryFunctions(hook, calloc_, realloc_, free_);
    }
    ~SetAtAllocation() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
    SetAtAllocation(const SetAtAllocation &) = delete;
    SetAtAllocation &operator=(const SetAtAllocation &) = delete;

private:
    static inline size_t size;
    static inline SDL_atomic_t *target;
    static inline SDL_malloc_func real_malloc;
    static void *hook(size_t n)
    {
        if (n == size) {
            SDL_AtomicSet(target, 1);
        }
        return real_malloc(n);
    }
    SDL_malloc_func malloc_;
    SDL_calloc_func calloc_;
    SDL_realloc_func realloc_;
    SDL_free_func free_;
};

// The process's peak resident memory since reset_peak_memory, in bytes.
uint64_t peak_memory()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        uint64_t kb = 0;
        if (key == "VmHWM:" && status >> kb) {
            return kb * 1024;
        }
    }
    return 0;
}

void reset_peak_memory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Bits in the order Vorbis packs them, the lowest first.
struct BitWriter
{
    std::string bytes;
    size_t bits = 0;
    void put(uint32_t v, int n)
    {
        for (int i = 0; i < n; i++, bits++) {
            if (bits % 8 == 0) {
                bytes.push_back('\0');
            }
            bytes.back() = (char)(bytes.back() | ((v >> i) & 1) << (bits % 8));
        }
    }
};

int bit_length(uint32_t v)
{
    int bits = 0;
    for (; v; v >>= 1) {
        bits++;
    }
    return bits;
}

// A setup header of `books` ordered codebooks, each of `entries` entries of `length` bits in a
// dozen bytes. Then, when `playable`, the least a decoder takes (one floor, residue, mapping and
// mode), so that it builds the codebooks' tables as it first reads; else zeros it refuses.
std::string books_setup(int books, uint32_t entries, int length, bool playable)
{
    BitWriter w;
    for (char c : std::string("\x05vorbis")) {
        w.put((uint8_t)c, 8);
    }
    w.put((uint32_t)books - 1, 8);
    for (int i = 0; i < books; i++) {
        w.put(0x564342, 24); // the codebook's sync pattern
        w.put(1, 16);        // dimensions
        w.put(entries, 24);
        w.put(1, 1);          // ordered
        w.put(length - 1, 5); // the first length
        w.put(entries, bit_length(entries)); // that many entries of it
        w.put(0, 4);                         // no lookup
    }
    if (!playable) {
        return w.bytes + std::string(16, '\0');
    }
    const std::pair<uint32_t, int> rest[] = {
        { 0, 6 }, { 0, 16 },                                  // one time slot
        { 0, 6 }, { 1, 16 }, { 0, 5 }, { 0, 2 }, { 4, 4 },    // one floor of type 1, no partitions
        { 0, 6 }, { 0, 16 }, { 0, 24 }, { 0, 24 }, { 0, 24 }, // one residue of type 0...
        { 0, 6 }, { 0, 8 },  { 0, 3 },  { 0, 1 },             // ...its one partition from book 0
        { 0, 6 }, { 0, 16 }, { 0, 1 },  { 0, 1 }, { 0, 2 },   // one mapping...
        { 0, 8 }, { 0, 8 },  { 0, 8 },                        // ...of that floor and residue
        { 0, 6 }, { 0, 1 },  { 0, 16 }, { 0, 16 }, { 0, 8 },  // one mode
        { 1, 1 },                                             // the framing bit
    };
    for (const auto &[value, bits] : rest) {
        w.put(value, bits);
    }
    return w.bytes;
}

// A link of logical stream `serial`: tone.ogg's identification header, an empty comment header
// and `setup`, and no audio.
std::string setup_link(uint32_t serial, const std::string &setup)
{
    const std::string first_page = ogg_pages(fixture("tone.ogg"))[0];
    const std::string id_header = first_page.substr(27 + (uint8_t)first_page[26]);
    const std::string comment = std::string("\x03vorbis") + std::string(8, '\0') + "\x01";
    return ogg_page_of(serial, 0, 0x02, 0, { id_header }) + ogg_page_of(serial, 1, 0, 0, { comment, setup });
}

using AudioDecodeTest = AudioTest;

// PCM named by an EXTENSIBLE format's subformat GUID, with `valid` bits of each sample used.
std::string pcm_extensible_extra(uint16_t valid)
{
    WavBytes e;
    e.u16(22);
    e.u16(valid);
    e.u32(3); // front left and right
    e.bytes += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    return e.bytes;
}

// Sample i of a file of whole numbers of `bits` (24 or 32): spread over the whole range, the
// first the most negative.
int32_t sample_value(size_t i, int bits)
{
    const uint32_t spread = (uint32_t)(i * 2654435761u);
    return bits == 24 ? (int32_t)(spread >> 8) - (1 << 23) : (int32_t)(spread ^ 0x80000000u);
}

float sample_float(size_t i, int bits)
{
    return (float)(sample_value(i, bits) / (bits == 24 ? 8388608.0 : 2147483648.0));
}

// count of them, little-endian.
std::string int_samples(size_t count, int bits)
{
    std::string data;
    for (size_t i = 0; i < count; i++) {
        const uint32_t v = (uint32_t)sample_value(i, bits);
        for (int b = 0; b < bits / 8; b++) {
            data.push_back((char)(v >> (8 * b)));
        }
    }
    return data;
}

// 24-bit and 32-bit whole-number samples, plain and EXTENSIBLE, mono and stereo: each becomes the
// float it stands for (value / 2^23 or / 2^31, so -1 for the most negative), and what the header
// said it decodes to is what it decodes to, four bytes a sample. The large 24-bit files go to the
// loader in slices, the small ones are decoded in the tick.
TEST_F(AudioDecodeTest, TwentyFourAndThirtyTwoBitWholeNumbersBecomeTheFloatsTheyStandFor)
{
    const size_t large = AUDIO_WAV_SLICE_BYTES * 5 / 2 / 24 * 24; // whole frames of every kind
    struct Case { const char *name; uint16_t tag, channels, bits; std::string extra; size_t bytes; };
    const Case cases[] = {
        { "pcm24_mono.wav",       1, 1, 24, "",                        3000 },
        { "pcm24_stereo.wav",     1, 2, 24, "",                        large },
        { "ext24_stereo.wav", 0xFFFE, 2, 24, pcm_extensible_extra(24), 6000 },
        { "ext24_large.wav",  0xFFFE, 2, 24, pcm_extensible_extra(24), large },
        { "pcm32_mono.wav",       1, 1, 32, "",                        4000 },
        { "pcm32_stereo.wav",     1, 2, 32, "",                        large },
        { "ext32_in24.wav",   0xFFFE, 2, 32, pcm_extensible_extra(24), 8000 },
    };
    const AudioDecodeLimits limits = { AUDIO_MAX_SOUND_BYTES, SIZE_MAX, INT64_MAX, nullptr };
    for (const Case &c : cases) {
        const size_t count = c.bytes / (c.bits / 8);
        put(c.name, make_wav_file(c.tag, c.channels, (uint16_t)(c.channels * c.bits / 8), c.bits, c.extra,
                                  int_samples(count, c.bits)));
        AudioDecoded decoded{};
        AudioDecodeNotes notes{};
        ASSERT_EQ(audio_decode_file(c.name, &limits, &decoded, &notes), 0) << c.name << ": " << SDL_GetError();
        EXPECT_EQ(notes.estimate_bytes, count * 4) << c.name << ": what the header said";
        EXPECT_EQ(decoded.size_bytes, count * 4) << c.name;
        EXPECT_EQ(decoded.bits, 32u) << c.name;
        EXPECT_EQ(decoded.channels, c.channels) << c.name;
        EXPECT_EQ(decoded.rate, 22050u) << c.name;
        EXPECT_EQ(decoded.format, c.channels == 1 ? audio_state.mono_float : audio_state.stereo_float) << c.name;
        const float *got = (const float *)decoded.samples;
        EXPECT_EQ(got[0], -1.0f) << c.name;
        for (size_t i = 1; i < count; i += count / 97 + 1) {
            ASSERT_EQ(got[i], sample_float(i, c.bits)) << c.name << " sample " << i;
        }
        EXPECT_EQ(got[count - 1], sample_float(count - 1, c.bits)) << c.name;
        audio_decoded_free(&decoded);
    }
}

// Every encoding the loader decodes in memory, in blocks of several sizes, mono and stereo, each
// file two and a half slices and a cut block long; a data chunk claiming more than the file
// holds; one the loader refuses for a block in its third slice. Whatever the loader makes of the
// whole file (or its refusal), the slices make too.
TEST_F(AudioDecodeTest, SlicesDecodeToWhatTheWholeFileDecodesTo)
{
    const size_t S = AUDIO_WAV_SLICE_BYTES, long_data = S * 5 / 2;
    struct Case { const char *name; uint16_t tag, channels, block_align, bits; std::string extra, data; uint32_t claims; bool ok; };
    const Case cases[] = {
        { "ima_mono.wav",     0x11, 1,  512, 4, ima_extra(1, 512),   make_blocks(long_data + 300, 512, 0),   0, true },
        { "ima_stereo.wav",   0x11, 2, 2048, 4, ima_extra(2, 2048),  make_blocks(long_data + 1001, 2048, 0), 0, true },
        { "ima_ext.wav",    0xFFFE, 2, 1024, 4, ima_extensible_extra(2, 1024), make_blocks(long_data + 77, 1024, 0), 0, true },
        { "ima_small.wav",    0x11, 1,  256, 4, ima_extra(1, 256),   make_blocks(5 * 256 + 9, 256, 0),       0, true },
        { "ms_mono.wav",         2, 1,  256, 4, ms_adpcm_extra(1, 256),   make_blocks(long_data + 100, 256, 1),   0, true },
        { "ms_stereo.wav",       2, 2, 1024, 4, ms_adpcm_extra(2, 1024),  make_blocks(long_data + 1023, 1024, 2), 0, true },
        { "ms_odd_block.wav",    2, 2, 1000, 4, ms_adpcm_extra(2, 1000),  make_blocks(long_data + 999, 1000, 2),  0, true },
        { "alaw_stereo.wav",     6, 2,    2, 8, std::string(2, '\0'), make_blocks(long_data + 1, 2, 0), 0, true },
        { "mulaw_mono.wav",      7, 1,    1, 8, std::string(2, '\0'), make_blocks(long_data, 1, 0),     0, true },
        { "pcm24_stereo.wav",    1, 2,    6, 24, "",                  make_blocks(long_data + 5, 6, 0), 0, true },
        { "ima_cut.wav",      0x11, 2, 2048, 4, ima_extra(2, 2048),  make_blocks(long_data + 1001, 2048, 0), (uint32_t)(long_data + S), true },
        { "ms_bad_block.wav",    2, 2, 1024, 4, ms_adpcm_extra(2, 1024), make_blocks(long_data, 1024, 2, 2 * S / 1024 + 3), 0, false },
        { "ms_extensible.wav", 0xFFFE, 2, 1024, 4, ima_extensible_extra(2, 1024).replace(8, 1, "\x02"), make_blocks(S, 1024, 2), 0, false },
    };
    for (const Case &c : cases) {
        std::string file = make_wav_file(c.tag, c.channels, c.block_align, c.bits, c.extra, c.data, c.claims);
        put(c.name, file);
        Loaded whole = load_whole(file), sliced = load_sliced(c.name);
        ASSERT_EQ(whole.ok, c.ok) << c.name << ": " << SDL_GetError();
        ASSERT_EQ(sliced.ok, c.ok) << c.name << ": " << SDL_GetError();
        if (!c.ok) {
            continue;
        }
        size_t slice = S / c.block_align * c.block_align;
        EXPECT_EQ(sliced.slices, (int)((std::min(c.data.size(), (size_t)(c.claims ? c.claims : -1)) + slice - 1) / slice)) << c.name;
        EXPECT_GT(whole.samples.size(), c.data.size()) << c.name << ": decoded to more than it takes";
        EXPECT_EQ(sliced.format, whole.format) << c.name;
        EXPECT_EQ(sliced.channels, whole.channels) << c.name;
        EXPECT_EQ(sliced.rate, whole.rate) << c.name;
        EXPECT_EQ(sliced.samples.size(), whole.samples.size()) << c.name;
        EXPECT_TRUE(sliced.samples == whole.samples) << c.name << ": the samples differ";
    }
}

// A cancel set while the samples are read stops the decode before the next slice: what the
// loader makes is never more than the slices read before it, whatever the file's length.
TEST_F(AudioDecodeTest, ACancelStopsTheDecodeBeforeTheNextSlice)
{
    const size_t S = AUDIO_WAV_SLICE_BYTES;
    put("long.wav", make_wav_file(0x11, 2, 2048, 4, ima_extra(2, 2048), make_blocks(12 * S, 2048, 0)));
    for (int cancel_at : { 1, 2, 5 }) {
        SDL_atomic_t cancel;
        SDL_AtomicSet(&cancel, 0);
        CountingStream counting{ nullptr, 0, 0, cancel_at, &cancel };
        Loaded l = load_sliced("long.wav", &cancel, [&](SDL_RWops *rw, const AudioWavLayout &layout) {
            counting.inner = rw;
            counting.from = layout.data_at;
            return counting_stream(&counting);
        });
        EXPECT_FALSE(l.ok) << cancel_at;
        EXPECT_LT(l.slices, cancel_at) << "slices decoded, the cancel set with read " << cancel_at;
        EXPECT_EQ(counting.reads, cancel_at) << "no read after the cancel";
    }
    // Uncancelled, the same file takes twelve slices.
    EXPECT_EQ(load_sliced("long.wav").slices, 12);
}

// A quit cancels the decoder threads' work: a decode cancelled as it begins reads next to nothing of
// its 16 MB file, whatever decoder takes it; so does an Ogg decode cancelled once its headers are
// read, as its page walk takes its first 64 KB window. The Ogg decoder and its page walk read every
// byte after the stream's pages, looking for the next, before anything looked at the cancel.
TEST_F(AudioDecodeTest, ADecodeCancelledAsItBeginsReadsNextToNothingOfItsFile)
{
    const size_t big = 16 * 1024 * 1024;
    struct Case { const char *name; std::string bytes; size_t cancel_at_block; };
    const Case cases[] = {
        { "pcm.wav",   make_wav(TEST_MIX_RATE, 2, 16, (int)(big / 4), [](int, int) { return 0.0; }), 0 },
        { "adpcm.wav", make_wav_file(0x11, 2, 2048, 4, ima_extra(2, 2048), std::string(big, '\0')), 0 },
        { "zeros.ogg", fixture("tone.ogg") + std::string(big, '\0'), 0 },
        { "walk.ogg",  fixture("tone.ogg") + std::string(big, '\0'), 64 * 1024 },
        { "zeros.mp3", fixture("mp3_named.wav") + std::string(big, '\0'), 0 },
    };
    for (const Case &c : cases) {
        put(c.name, c.bytes);
        SDL_atomic_t cancel;
        SDL_AtomicSet(&cancel, c.cancel_at_block == 0);
        const AudioDecodeLimits limits = { AUDIO_MAX_SOUND_BYTES, SIZE_MAX, INT64_MAX, &cancel };
        AudioDecoded decoded;
        AudioDecodeNotes notes;
        uint64_t before = bytes_read_by_process();
        {
            SetAtAllocation at(c.cancel_at_block, &cancel);
            EXPECT_EQ(audio_decode_file(c.name, &limits, &decoded, &notes), -1) << c.name;
        }
        EXPECT_EQ(SDL_AtomicGet(&cancel), 1) << c.name;
        EXPECT_LT(bytes_read_by_process() - before, (uint64_t)1024 * 1024) << c.name << " of " << c.bytes.size();
    }
}

// Codebooks that cost libvorbis more than any encoder's, kept from it: 32 of 8,388,607 entries in
// 400 bytes took 256 MB and seconds before it refused the header they head, and one of 1,048,576
// entries overflowed the stack it sorts them on as it began to decode. Each is refused in its
// file's first link, named as such; in the second link of a chain, which the decoder reads only
// once the first is decoded, it ends the sound after the first, as damage does.
TEST_F(AudioDecodeTest, CodebooksLargerThanAnyEncoderWritesAreKeptFromTheDecoder)
{
    const std::string tone = fixture("tone.ogg");
    const std::string many_books = setup_link(9, books_setup(32, (1 << 23) - 1, 23, false));
    const std::string deep_book = setup_link(9, books_setup(1, 1 << 20, 20, true));
    AudioDecodeLimits limits = { AUDIO_MAX_SOUND_BYTES, SIZE_MAX, INT64_MAX, nullptr };
    AudioDecoded decoded;
    AudioDecodeNotes notes;
    put("tone.ogg", tone);
    ASSERT_EQ(audio_decode_file("tone.ogg", &limits, &decoded, &notes), 0);
    const uint32_t tone_bytes = decoded.size_bytes;
    audio_decoded_free(&decoded);

    struct Case { const char *name; std::string bytes; };
    const Case cases[] = {
        { "many_books.ogg", many_books },
        { "deep_book.ogg", deep_book },
        { "chained_many_books.ogg", tone + many_books },
        { "chained_deep_book.ogg", tone + deep_book },
    };
    for (const Case &c : cases) {
        const bool chained = c.bytes.size() > tone.size();
        put(c.name, c.bytes);
        reset_peak_memory();
        const uint64_t before = peak_memory();
        ASSERT_EQ(audio_decode_file(c.name, &limits, &decoded, &notes), chained ? 0 : -1) << c.name;
        EXPECT_LT(peak_memory() - before, (uint64_t)64 * 1024 * 1024) << c.name;
        if (chained) {
            EXPECT_EQ(decoded.size_bytes, tone_bytes) << c.name << ": the first link, and nothing of the second";
            audio_decoded_free(&decoded);
        } else {
            EXPECT_EQ(notes.refusal, AUDIO_REFUSED_CODEBOOKS) << c.name;
        }
    }
}

// The links of a chain share one budget of codebook entries: a chain of links of one 65,536-entry
// codebook each, every one within it alone, is handed over up to the page that completes the
// 17th's setup header (16 of them make 1,048,576 entries), whatever the size of the reads; an
// encoder's files go over whole.
TEST_F(AudioDecodeTest, TheLinksOfAChainShareOneCodebookBudget)
{
    std::string chain;
    size_t cut_page = 0, cut_page_bytes = 0;
    for (uint32_t i = 0; i < 20; i++) {
        const std::string link = setup_link(100 + i, books_setup(1, 1 << 16, 16, true));
        if (i == 16) {
            cut_page = chain.size() + ogg_pages(link)[0].size();
            cut_page_bytes = ogg_pages(link)[1].size();
        }
        chain += link;
    }
    struct Case { const char *name; std::string bytes; size_t cut_page; };
    const Case cases[] = {
        { "chain", chain, cut_page },
        { "tone.ogg", fixture("tone.ogg"), SIZE_MAX },
        { "stereo.ogg", fixture("stereo.ogg"), SIZE_MAX },
        { "six.ogg", fixture("six.ogg"), SIZE_MAX },
    };
    for (const Case &c : cases) {
        for (size_t read : { (size_t)1, (size_t)1000, (size_t)4096, c.bytes.size() }) {
            AudioVorbisWatch *watch = audio_vorbis_watch_create();
            size_t passed = 0;
            for (size_t at = 0; at < c.bytes.size(); at += read) {
                const size_t n = std::min(read, c.bytes.size() - at);
                std::string bytes = c.bytes.substr(at, n); // the watch sees the decoder's buffer
                const size_t got = audio_vorbis_watch_bytes(watch, bytes.data(), n);
                passed += got;
                if (got < n) {
                    break;
                }
            }
            if (c.cut_page == SIZE_MAX) {
                EXPECT_EQ(passed, c.bytes.size()) << c.name << " in reads of " << read;
            } else {
                EXPECT_GE(passed, c.cut_page) << c.name << " in reads of " << read << ": all before the page";
                EXPECT_LT(passed, c.cut_page + cut_page_bytes) << c.name << " in reads of " << read;
            }
            EXPECT_EQ(audio_vorbis_watch_refused(watch), c.cut_page != SIZE_MAX) << c.name;
            audio_vorbis_watch_destroy(watch);
        }
    }
}
