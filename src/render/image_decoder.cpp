// image_decoder.cpp - stb_image itself, compiled from the patched copy tools/setup.sh
// prepares from Debian's source (it mends faults in the PNM and HDR readers), so that the
// sanitizer and fuzz builds instrument the decoder along with the engine.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO // images are read through the virtual file system's callbacks
#include <stb/stb_image.h>
