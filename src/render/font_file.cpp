// font_file.cpp - a font file's tables that the engine reads, read through the gate and laid out
// under a directory of their own (see font_file.h). The directory is read and checked first: a
// table it places outside the file refuses the file, as font_check_file would. Of each kept tag
// the first record counts, and one at offset 0 stands for no table, as the font library finds
// them. Tables that overlap are copied once, as one span, so the bytes kept never pass the file's.
#include "render/font_file.h"

#include <SDL.h>

#include <cstdlib> // for qsort

#include "render/font_check_read.h"

static const char *const kept_tags[FONT_FILE_KEPT_TABLES] = {
    "cmap", "head", "hhea", "hmtx", "maxp", "loca", "glyf", "CFF ", "kern", "GPOS",
};

constexpr uint32_t SFNT_HEADER_BYTES = 12;
constexpr uint32_t SFNT_RECORD_BYTES = 16;

struct KeptTable
{
    const char *tag;
    uint32_t start, length; // in the file
    uint32_t at;            // in the bytes kept
};

// A run of the file holding one or more kept tables.
struct Span
{
    uint32_t start, end;
    uint32_t at; // where it goes in the bytes kept
};

static uint32_t align4(uint64_t n)
{
    return (uint32_t)((n + 3) & ~(uint64_t)3);
}

static int compare_spans(const void *a, const void *b)
{
    const Span *x = (const Span *)a, *y = (const Span *)b;
    return x->start < y->start ? -1 : x->start > y->start ? 1 : 0;
}

// Refuses what no directory of a single font starts with, as font_check_file does.
static int check_version(const uint8_t *header)
{
    if (SDL_memcmp(header, "ttcf", 4) == 0) {
        return SDL_SetError("font collections are not supported");
    }
    if (font_be32(header) != 0x00010000 && SDL_memcmp(header, "true", 4) != 0 && SDL_memcmp(header, "OTTO", 4) != 0) {
        return SDL_SetError("not a TrueType or OpenType font");
    }
    return 0;
}

// The kept tables the directory names (*count of them); -1 when it places a table outside the file.
static int pick_tables(const uint8_t *directory, uint32_t num_tables, uint64_t file_size, KeptTable *kept, int *count)
{
    *count = 0;
    for (uint32_t i = 0; i < num_tables; i++) {
        const uint8_t *rec = directory + SFNT_RECORD_BYTES * i;
        if (!font_fits(font_be32(rec + 8), font_be32(rec + 12), file_size)) {
            return SDL_SetError("table %.4s outside the file", (const char *)rec);
        }
    }
    for (const char *tag : kept_tags) {
        for (uint32_t i = 0; i < num_tables; i++) {
            const uint8_t *rec = directory + SFNT_RECORD_BYTES * i;
            if (SDL_memcmp(rec, tag, 4) != 0) {
                continue;
            }
            uint32_t start = font_be32(rec + 8);
            if (start != 0) {
                kept[(*count)++] = KeptTable{ tag, start, font_be32(rec + 12), 0 };
            }
            break; // the first record of a tag is the one read
        }
    }
    return 0;
}

// Merges the tables into spans of the file and places the spans after the new directory; the
// bytes kept in all.
static uint32_t place_tables(KeptTable *kept, int count, Span *spans, int *span_count)
{
    for (int i = 0; i < count; i++) {
        spans[i] = Span{ kept[i].start, kept[i].start + kept[i].length, 0 };
    }
    qsort(spans, (size_t)count, sizeof(Span), compare_spans);
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (n > 0 && spans[i].start <= spans[n - 1].end) {
            spans[n - 1].end = SDL_max(spans[n - 1].end, spans[i].end);
        } else {
            spans[n++] = spans[i];
        }
    }
    uint32_t at = align4(SFNT_HEADER_BYTES + (uint64_t)SFNT_RECORD_BYTES * count);
    for (int i = 0; i < n; i++) {
        spans[i].at = at;
        at = align4((uint64_t)at + (spans[i].end - spans[i].start));
    }
    for (int i = 0; i < count; i++) {
        for (int s = 0; s < n; s++) {
            if (kept[i].start >= spans[s].start && kept[i].start < spans[s].end + (kept[i].length == 0)) {
                kept[i].at = spans[s].at + (kept[i].start - spans[s].start);
                break;
            }
        }
    }
    *span_count = n;
    return at;
}

static void put_be16(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}

static void put_be32(uint8_t *p, uint32_t v)
{
    put_be16(p, v >> 16);
    put_be16(p + 2, v);
}

static void write_directory(uint8_t *out, const uint8_t *header, const KeptTable *kept, int count)
{
    SDL_memcpy(out, header, 4);
    put_be16(out + 4, (uint32_t)count);
    for (int i = 0; i < count; i++) {
        uint8_t *rec = out + SFNT_HEADER_BYTES + SFNT_RECORD_BYTES * i;
        SDL_memcpy(rec, kept[i].tag, 4);
        put_be32(rec + 8, kept[i].at);
        put_be32(rec + 12, kept[i].length);
    }
}

// Reads exactly n bytes at `at`; false when the file ends first, a read fails or it is stopped.
static bool read_at(GameFileReader *reader, int64_t at, void *into, int64_t n)
{
    return (reader->at == at || game_file_seek(reader, at)) && game_file_read(reader, into, n) == n;
}

// A read came short: the file's fault unless the reader stopped (a quit, an error).
static void refuse_short(const GameFileReader *reader, const char *why)
{
    if (reader->status == GAME_FILE_OK) {
        SDL_SetError("%s", why);
    }
}

// Out of memory is no fault of the file: it reads as a file that could not be read.
static uint8_t *out_of_memory(GameFileStatus *status)
{
    *status = GAME_FILE_UNREADABLE;
    SDL_OutOfMemory();
    return nullptr;
}

// The bytes kept, read from an open reader; NULL with the reason set, and *status left OK for a
// file refused.
static uint8_t *read_tables(GameFileReader *reader, size_t *size, GameFileStatus *status)
{
    uint8_t header[SFNT_HEADER_BYTES];
    if (!read_at(reader, 0, header, sizeof header)) {
        refuse_short(reader, "file too short for a font");
        return nullptr;
    }
    if (check_version(header) < 0) {
        return nullptr;
    }
    uint32_t num_tables = font_be16(header + 4);
    uint8_t *directory = (uint8_t *)SDL_malloc((size_t)SFNT_RECORD_BYTES * num_tables + 1);
    if (!directory) {
        return out_of_memory(status);
    }
    KeptTable kept[FONT_FILE_KEPT_TABLES];
    int count = 0;
    bool read = read_at(reader, SFNT_HEADER_BYTES, directory, (int64_t)SFNT_RECORD_BYTES * num_tables);
    int picked = read ? pick_tables(directory, num_tables, (uint64_t)reader->size, kept, &count) : -1;
    SDL_free(directory);
    if (!read) {
        refuse_short(reader, "table directory outside the file");
    }
    if (picked < 0) {
        return nullptr;
    }
    Span spans[FONT_FILE_KEPT_TABLES];
    int span_count = 0;
    uint32_t total = place_tables(kept, count, spans, &span_count);
    uint8_t *out = (uint8_t *)SDL_calloc(1, total);
    if (!out) {
        return out_of_memory(status);
    }
    write_directory(out, header, kept, count);
    for (int i = 0; i < span_count; i++) {
        if (!read_at(reader, spans[i].start, out + spans[i].at, spans[i].end - spans[i].start)) {
            SDL_free(out);
            refuse_short(reader, "fewer bytes than its size arrived");
            return nullptr;
        }
    }
    *size = total;
    return out;
}

uint8_t *font_file_read(const char *path, const SDL_atomic_t *stop, size_t *size, GameFileStatus *status,
                        GameFileInfo *info)
{
    GameFileInfo local;
    info = info ? info : &local;
    *size = 0;
    GameFileReader reader;
    *status = game_file_open(path, GAME_FILE_FONT, 0, 0, stop, &reader, info);
    if (*status != GAME_FILE_OK) {
        SDL_SetError("Couldn't load '%s': %s", path ? path : "(null)", game_file_status_text(*status, GAME_FILE_FONT));
        return nullptr;
    }
    uint8_t *bytes = read_tables(&reader, size, status);
    game_file_close(&reader);
    if (!bytes && *status == GAME_FILE_OK && reader.status != GAME_FILE_OK) {
        *status = reader.status;
        SDL_SetError("Couldn't load '%s': %s", path, game_file_status_text(*status, GAME_FILE_FONT));
    }
    return bytes;
}
