// write_dir.cpp - safe directory-name components for the per-user write directory.
#include "base/write_dir.h"

#include <SDL.h>

static void sanitize(const char *name, char *out, size_t size)
{
    size_t n = 0;
    bool leading = true;
    // Copying stops at size - 1 bytes, which truncates a long name; leading stays true only
    // through the opening run of dots.
    for (const char *p = name ? name : ""; *p && n + 1 < size; p++) {
        unsigned char c = (unsigned char)*p;
        // Only dots in the opening run are replaced: "..a.b" becomes "__a.b".
        bool unsafe = c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F || (leading && c == '.');
        leading = leading && c == '.';
        out[n++] = unsafe ? '_' : (char)c;
    }
    out[n] = '\0';
}

void write_dir_component(const char *name, const char *fallback, char *out, size_t size)
{
    sanitize(name, out, size);
    // Every input byte writes one output byte, so the result is empty only for a NULL or empty
    // name.
    if (!out[0]) {
        sanitize(fallback, out, size);
    }
    if (!out[0]) {
        SDL_strlcpy(out, WRITE_DIR_FALLBACK_NAME, size);
    }
}
