// image_fuzz - libFuzzer target for image files: the header read that sizes a picture, the full
// decode, and the shrinking of what it decoded (cursors, the window icon) must answer cleanly for
// any bytes.
#include <cstdint>
#include <cstdlib>

#include "fuzz_vfs.h"
#include "render/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzz_vfs_put(data, size);
    int qw = 0, qh = 0;
    image_query_size(path, &qw, &qh);
    // A budget of 4 million pixels instead of the renderer's 64: a few bytes claiming 50 million
    // raw pixels decode, as they may, but take seconds under the sanitizers, and the fuzzer is
    // here for the decoders' handling of the bytes, not for the time a large image takes.
    int w = 0, h = 0;
    uint8_t *pixels = image_load_budget(path, INT32_MAX, (int64_t)4 * 1024 * 1024, &w, &h, nullptr);
    if (pixels) {
        if (w < 0 || h < 0)
            abort();
        if (w > 0 && h > 0) {
            volatile uint8_t last = pixels[(size_t)w * (size_t)h * 4 - 1]; // the whole block is there
            (void)last;
            // Odd sizes, so a shrink's blocks of source pixels are uneven.
            int sw = 0, sh = 0;
            image_free(image_shrink(pixels, w, h, 1 + (int)(size % 37), &sw, &sh));
        }
    }
    image_free(pixels);
    return 0;
}
