// image_forge.h - image files built byte by byte for the decoder tests (unit and end-to-end):
// JPEG marker segments and scans, PNG chunks with stored or hand-coded image data, GIF codes,
// BMP and PSD files, each at the smallest size that shows a fault.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace forge
{

inline std::string be16(unsigned v)
{
    return std::string{ (char)(v >> 8), (char)v };
}

inline std::string be32(uint32_t v)
{
    return be16(v >> 16) + be16(v & 0xFFFF);
}

inline std::string le16(unsigned v)
{
    return std::string{ (char)v, (char)(v >> 8) };
}

inline std::string le32(uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// --- JPEG ---------------------------------------------------------------------------------

// A marker segment: FF, the marker, the length (counting itself) and the body.
inline std::string segment(unsigned char marker, const std::string &body)
{
    return std::string{ (char)0xFF, (char)marker } + be16((unsigned)body.size() + 2) + body;
}

inline const std::string SOI("\xFF\xD8", 2);
inline const std::string EOI("\xFF\xD9", 2);

// A frame of one grey component (id 1, sampling 1x1, quantisation table 0): baseline (SOF0) or
// progressive (SOF2).
inline std::string sof_grey(unsigned w, unsigned h, bool progressive = false)
{
    return segment(progressive ? 0xC2 : 0xC0, std::string("\x08", 1) + be16(h) + be16(w) + std::string("\x01\x01\x11\x00", 4));
}

inline std::string dqt(unsigned char value)
{
    return segment(0xDB, std::string(1, '\0') + std::string(64, (char)value));
}

// A Huffman table: class (0 DC, 1 AC) and slot, the 16 counts and the values.
inline std::string dht(int table_class, const std::vector<int> &counts, const std::string &values)
{
    std::string body(1, (char)(table_class << 4));
    for (int c : counts) {
        body += (char)c;
    }
    return segment(0xC4, body + values);
}

// A scan of the one grey component with DC and AC tables 0, over coefficients ss..se with
// successive approximation ah/al.
inline std::string sos_grey(int ss = 0, int se = 63, int ah = 0, int al = 0)
{
    return segment(0xDA, std::string{ 1, 1, 0 } + std::string{ (char)ss, (char)se, (char)(ah << 4 | al) });
}

// A w x h JPEG of `scans` scans of one data byte each, all of it code 0 of one-code DC and AC
// tables: no change of DC, end of block. One grey component, or three colour components at full
// resolution. Baseline, every scan decodes the whole image again; progressive, one DC scan and
// then AC refinement scans (of one component each, as progressive AC scans must be). Each scan
// goes over every block of its components whatever its data holds: 22 KB of 2,000 scans of an
// 8192 x 8192 image decoded for minutes, and 631 bytes of 33 baseline colour scans for seconds.
inline std::string jpeg_scans(unsigned w, unsigned h, bool progressive, int scans, int components = 1)
{
    std::vector<int> one_code(16, 0);
    one_code[0] = 1;
    std::string frame = std::string("\x08", 1) + be16(h) + be16(w) + (char)components;
    for (int c = 1; c <= components; c++) {
        frame += std::string{ (char)c, 0x11, 0 };
    }
    std::string jpeg = SOI + dqt(1) + segment(progressive ? 0xC2 : 0xC0, frame) + dht(0, one_code, std::string(1, '\0')) +
                       dht(1, one_code, std::string(1, '\0'));
    for (int i = 0; i < scans; i++) {
        bool refinement = progressive && i > 0;
        int first = refinement ? 1 + (i - 1) % components : 1, count = refinement ? 1 : components;
        std::string sos(1, (char)count);
        for (int c = first; c < first + count; c++) {
            sos += std::string{ (char)c, 0 };
        }
        sos += refinement ? std::string{ 1, 63, 0x10 } : progressive ? std::string{ 0, 0, 0 } : std::string{ 0, 63, 0 };
        jpeg += segment(0xDA, sos) + std::string(1, '\0');
    }
    return jpeg + EOI;
}

// --- PNG ----------------------------------------------------------------------------------

inline std::string png_chunk(const char *type, const std::string &data)
{
    return be32((uint32_t)data.size()) + type + data + be32(0); // the decoder skips the CRC
}

// Image data as zlib stored blocks (no compression), so a test writes the filtered rows as
// they are. The decoder checks neither the Adler-32 nor the CRCs.
inline std::string zlib_stored(const std::string &raw)
{
    std::string z("\x78\x01", 2);
    size_t at = 0;
    do {
        size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z += (char)(at + n == raw.size() ? 1 : 0);
        z += le16((unsigned)n) + le16((unsigned)(~n & 0xFFFF)) + raw.substr(at, n);
        at += n;
    } while (at < raw.size());
    return z + be32(0);
}

inline const std::string PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

// Bits written the way DEFLATE and GIF pack them: each byte from its lowest bit up.
struct BitWriter
{
    std::string bytes;
    int used = 8;
    void bit(int b)
    {
        if (used == 8) {
            bytes += '\0';
            used = 0;
        }
        bytes.back() = (char)(bytes.back() | (b << used++));
    }
    void code(unsigned value, int length) // a Huffman code, its top bit first
    {
        for (int i = length - 1; i >= 0; i--) {
            bit((value >> i) & 1);
        }
    }
    void number(unsigned value, int length) // a header field, extra bits or an LZW code, lowest bit first
    {
        for (int i = 0; i < length; i++) {
            bit((value >> i) & 1);
        }
    }
};

// A w x h 8-bit RGBA PNG whose one IDAT inflates to `inflated` bytes of zeros, about a thousand
// for each byte of the file: its codes give the longest copy one bit and its distance one more,
// so every byte of data is four copies of 258 bytes. The image's own rows take h * (w * 4 + 1)
// bytes; the rest was inflated into a buffer doubled without limit (a 2.6 MB 1 x 1 file took
// 2.6 GB).
inline std::string png_inflating(unsigned w, unsigned h, uint64_t inflated)
{
    BitWriter b;
    b.number(1, 1);  // the last block
    b.number(2, 2);  // dynamic codes
    b.number(29, 5); // 286 literal/length codes
    b.number(1, 5);  // 2 distance codes
    b.number(14, 4); // 18 code length codes, in their order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1
    for (unsigned length : { 0u, 0u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 2u, 0u, 2u }) {
        b.number(length, 3);
    }
    // Code lengths, in the code whose 18 is 0, 1 is 10 and 2 is 11: literal 0 and the end of the
    // block take 2 bits (10 and 11), length 258 (symbol 285) 1 (0), both distances 1.
    auto zeros = [&](unsigned n) { // 11 to 138 zeros
        b.code(0, 1);
        b.number(n - 11, 7);
    };
    b.code(3, 2); // literal 0: 2
    zeros(138);
    zeros(117);   // literals 1 to 255
    b.code(3, 2); // the end of the block: 2
    zeros(28);    // lengths 257 to 284
    b.code(2, 2); // length 258: 1
    b.code(2, 2); // distance 1: 1
    b.code(2, 2); // distance 2: 1
    uint64_t copies = inflated > 1 ? (inflated - 1) / 258 : 0, literals = inflated - 258 * copies;
    b.code(2, 2); // literal 0: the byte the copies repeat
    for (uint64_t i = 1; i < literals; i++) {
        b.code(2, 2);
    }
    while (copies > 0 && b.used != 8) {
        b.code(0, 2); // length 258 (code 0), distance 1 (code 0)
        copies--;
    }
    b.bytes += std::string((size_t)(copies / 4), '\0'); // copies left only once a byte is full
    for (uint64_t i = 0; i < copies % 4; i++) {
        b.code(0, 2);
    }
    b.code(3, 2);                                                        // the end of the block
    uint32_t adler = (uint32_t)(inflated % 65521) << 16 | 1;             // of that many zeros
    std::string zlib = std::string("\x78\x01", 2) + b.bytes + be32(adler);
    std::string ihdr = be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5);
    return PNG_SIGNATURE + png_chunk("IHDR", ihdr) + png_chunk("IDAT", zlib) + png_chunk("IEND", "");
}

// A palette PNG (colour type 3) of w x h at `depth` bits per index, the given PLTE (3 bytes an
// entry), pixel i holding index(i).
inline std::string png_palette(unsigned w, unsigned h, unsigned depth, const std::string &plte, unsigned (*index)(unsigned))
{
    std::string raw;
    unsigned per_byte = 8 / depth;
    for (unsigned y = 0; y < h; y++) {
        raw += '\0'; // no filter
        for (unsigned x = 0; x < w; x += per_byte) {
            unsigned byte = 0;
            for (unsigned k = 0; k < per_byte; k++) {
                unsigned v = x + k < w ? index(y * w + x + k) & ((1u << depth) - 1) : 0;
                byte |= v << (8 - depth * (k + 1));
            }
            raw += (char)byte;
        }
    }
    std::string ihdr = be32(w) + be32(h) + std::string{ (char)depth, 3, 0, 0, 0 };
    return PNG_SIGNATURE + png_chunk("IHDR", ihdr) + png_chunk("PLTE", plte) + png_chunk("IDAT", zlib_stored(raw)) +
           png_chunk("IEND", "");
}

// --- GIF ----------------------------------------------------------------------------------

// A w x h GIF of four colours (all black, opaque) whose image data are the given LZW bytes, cut
// into sub-blocks of 255.
inline std::string gif_data(unsigned w, unsigned h, const std::string &lzw)
{
    std::string gif = "GIF89a" + le16(w) + le16(h) + std::string("\x81\x00\x00", 3) + std::string(12, '\0') + "," +
                      le16(0) + le16(0) + le16(w) + le16(h) + std::string("\x00\x02", 2);
    for (size_t at = 0; at < lzw.size(); at += 255) {
        std::string block = lzw.substr(at, 255);
        gif += (char)block.size() + block;
    }
    return gif + std::string("\x00;", 2);
}

// gif_data of the given LZW codes, each written in as many bits as the decoder reads it in then
// (3, growing to 12 as the table fills, back to 3 at each clear code, 4).
inline std::string gif_codes(unsigned w, unsigned h, const std::vector<unsigned> &codes)
{
    const unsigned clear = 4, first_free = 6;
    BitWriter b;
    int size = 3;
    unsigned avail = first_free;
    bool named = false; // a code was read since the last clear: the next one adds to the table
    for (unsigned code : codes) {
        b.number(code, size);
        if (code == clear) {
            size = 3;
            avail = first_free;
            named = false;
            continue;
        }
        if (named) {
            avail++;
        }
        named = true;
        if ((avail & ((1u << size) - 1)) == 0 && avail <= 0xFFF) {
            size++;
        }
    }
    return gif_data(w, h, b.bytes);
}

// LZW codes each naming a chain one longer than the code before, up to 4,091 long, then the
// longest again until the table is full, then a clear, over and over: `cycles` times. Each cycle
// is about 12 KB of codes and 25 million steps along their chains, drawing that many pixels.
inline std::vector<unsigned> lzw_chains(int cycles)
{
    std::vector<unsigned> codes;
    for (int c = 0; c < cycles; c++) {
        codes.push_back(4); // clear
        codes.push_back(0);
        unsigned avail = 6;
        for (; avail <= 0xFFF; avail++) {
            codes.push_back(avail); // the code about to be made: its chain is the last one and one more
        }
        for (; avail < 8191; avail++) {
            codes.push_back(0xFFF);
        }
    }
    codes.push_back(5); // the end of the data
    return codes;
}

// A 1 x 1 GIF of about `bytes` bytes whose codes are lzw_chains: every code was followed along
// its whole chain even once the one pixel was drawn, 8.7 s a megabyte.
inline std::string gif_chains(size_t bytes)
{
    return gif_codes(1, 1, lzw_chains((int)(bytes / 11800) + 1));
}

// --- BMP ----------------------------------------------------------------------------------

// An 8-bit BMP of w x h (rows bottom up) with a colour table of `colours` entries (B, G, R, 0
// each, from `table`), pixel i holding index(i).
inline std::string bmp_8bit(unsigned w, unsigned h, const std::string &table, unsigned colours, unsigned (*index)(unsigned))
{
    unsigned stride = (w + 3) & ~3u;
    uint32_t offset = 14 + 40 + 4 * colours;
    std::string info = le32(40) + le32(w) + le32(h) + le16(1) + le16(8) + le32(0) + le32(stride * h) + le32(2835) +
                       le32(2835) + le32(colours) + le32(0);
    std::string pixels;
    for (unsigned row = h; row-- > 0;) {
        for (unsigned x = 0; x < stride; x++) {
            pixels += (char)(x < w ? index(row * w + x) : 0);
        }
    }
    return "BM" + le32(offset + (uint32_t)pixels.size()) + le32(0) + le32(offset) + info + table + pixels;
}

// --- PSD ----------------------------------------------------------------------------------

// An RGBA PSD of w x h, raw (uncompressed) planes of `depth` (8 or 16) bits, each sample given
// as a 16-bit value (its high byte for 8-bit planes): planes[c][i] is channel c of pixel i.
inline std::string psd_raw(unsigned w, unsigned h, unsigned depth, const std::vector<std::vector<unsigned>> &planes)
{
    std::string psd = "8BPS" + be16(1) + std::string(6, '\0') + be16((unsigned)planes.size()) + be32(h) + be32(w) +
                      be16(depth) + be16(3) + be32(0) + be32(0) + be32(0) + be16(0);
    for (const std::vector<unsigned> &plane : planes) {
        for (unsigned v : plane) {
            psd += depth == 16 ? be16(v) : std::string(1, (char)(v >> 8));
        }
    }
    return psd;
}

} // namespace forge
