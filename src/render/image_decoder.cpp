// image_decoder.cpp - stb_image itself, compiled from the patched copy tools/setup.sh
// prepares from Debian's source (it mends faults in the readers and bounds each decoder's work
// by the pixels it makes), so that the sanitizer and fuzz builds instrument the decoder along
// with the engine.
#include <SDL.h>

// The patched decoder asks whether to stop at every row of blocks and megabyte of work: the
// reader (image.cpp) answers, for a quit or for the caller's own flag.
bool image_reader_stopping(void *handle);
#define STBI_WORK_STOP(user) image_reader_stopping(user)

// Pixel blocks are SDL allocations, so image_load hands the decoder's own block to its caller
// (image_free) instead of copying it.
#define STBI_MALLOC SDL_malloc
#define STBI_REALLOC SDL_realloc
#define STBI_FREE SDL_free
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO // images are read through the virtual file system's callbacks
#include <stb/stb_image.h>
