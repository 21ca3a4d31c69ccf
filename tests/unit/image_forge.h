// image_forge.h - image files built byte by byte for the decoder tests (unit and end-to-end):
// JPEG marker segments and scans, PNG chunks with stored (uncompressed) image data, BMP and
// PSD files, each at the smallest size that shows a fault.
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

// A grey w x h JPEG of `scans` scans of one data byte each, all of it code 0 of one-code DC and
// AC tables: no change of DC, end of block. Baseline, every scan decodes the whole image again;
// progressive, one DC scan and then AC refinement scans. Each scan goes over every block of the
// image whatever its data holds: 22 KB of 2,000 scans of an 8192 x 8192 image decoded for minutes.
inline std::string jpeg_scans(unsigned w, unsigned h, bool progressive, int scans)
{
    std::vector<int> one_code(16, 0);
    one_code[0] = 1;
    std::string jpeg = SOI + dqt(1) + sof_grey(w, h, progressive) + dht(0, one_code, std::string(1, '\0')) +
                       dht(1, one_code, std::string(1, '\0'));
    for (int i = 0; i < scans; i++) {
        jpeg += (progressive && i > 0 ? sos_grey(1, 63, 1, 0) : progressive ? sos_grey(0, 0) : sos_grey()) +
                std::string(1, '\0');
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
