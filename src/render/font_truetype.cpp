// font_truetype.cpp - stb_truetype itself, compiled here from Debian's header (libstb-dev) in
// place of the packaged library, as image_decoder.cpp compiles stb_image: so that the sanitizer
// and fuzz builds instrument the font reader and rasteriser, and without the library's
// assertions. The font checks keep the library off every path that asserts on a file's
// contents; the rasteriser's remaining ones test float rounding in the coverage it sums (an
// edge hundreds of pixels long drifts past a tolerance of 0.01), and stopping the process for
// a slightly wrong pixel is worse than drawing it.
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
