// render_screenshot.cpp - the screenshot command: read a rectangle back from the screenshot
// texture (the frame's last pass drawn a second time), turn the key colour transparent, encode
// it as PNG and write it below the screenshot directory.
#include "base/convert.h"
#include "base/file.h"
#include "base/log.h"
#include "render/image.h"
#include "render/render_context.h"
#include "render/render_exec.h"

void render_apply_colour_key(uint8_t *pixels, size_t count, int32_t tolerance, int32_t key_r, int32_t key_g,
                             int32_t key_b, int32_t key_alpha)
{
    // Widened to 64 bits so kr - t and kr + t cannot overflow for any int32 tolerance. A negative
    // tolerance leaves every range empty, so no pixel matches.
    const int64_t t = tolerance;
    const int64_t kr = render_clamp_colour(key_r), kg = render_clamp_colour(key_g), kb = render_clamp_colour(key_b);
    const uint8_t alpha = render_clamp_colour(key_alpha);
    for (size_t i = 0; i < count; i++) {
        uint8_t *px = pixels + i * 4;
        // Each channel is tested on its own, a box around the key. Key (255, 0, 255) with
        // tolerance 10 takes (250, 5, 248) but not (250, 5, 240). Only alpha is written.
        if (px[0] >= kr - t && px[0] <= kr + t && px[1] >= kg - t && px[1] <= kg + t && px[2] >= kb - t &&
            px[2] <= kb + t) {
            px[3] = alpha;
        }
    }
}

// The rectangle in the screenshot texture's pixels, clipped to it; false when nothing is left.
static bool clip_to_texture(RenderRect rect, int32_t tex_w, int32_t tex_h, SDL_Rect *out)
{
    // The sums are taken in int64, so x plus w cannot overflow. With x = -10, w = 50 and a texture
    // 100 wide, x becomes 0 and x2 40: a width of 40.
    int64_t x = convert_double_to_int32_saturate((double)rect.x);
    int64_t y = convert_double_to_int32_saturate((double)rect.y);
    int64_t x2 = x + convert_double_to_int32_saturate((double)rect.w);
    int64_t y2 = y + convert_double_to_int32_saturate((double)rect.h);
    x = SDL_max(x, (int64_t)0);
    y = SDL_max(y, (int64_t)0);
    x2 = SDL_min(x2, (int64_t)tex_w);
    y2 = SDL_min(y2, (int64_t)tex_h);
    // An area that is empty, inverted or wholly outside the texture ends here.
    if (x2 <= x || y2 <= y) {
        return false;
    }
    *out = SDL_Rect{ (int)x, (int)y, (int)(x2 - x), (int)(y2 - y) };
    return true;
}

static void write_png(const char *path, const uint8_t *pixels, int w, int h)
{
    size_t size = 0;
    uint8_t *png = image_encode_png(pixels, w, h, 0, 0, &size);
    if (!png) {
        return;
    }
    // Only a path escaping the directory is logged, and at a limited rate through the static
    // counter. Other failures to save are silent.
    if (file_save_below(false, render_screenshot_dir(), path, png, size) == FILE_SAVE_ESCAPES) {
        static uint32_t refused;
        log_ratelimited(&refused, "Render", LOG_WARN,
                        "Screenshot '%s' not written: a symbolic link on the way leads out of the screenshot "
                        "directory, or the file is a link",
                        path);
    }
    image_free(png);
}

void render_exec_screenshot(RenderExec *exec)
{
    CommandBuffer *buf = exec->buf;
    // Every operand is read before any early return, so the buffer is left at the next command
    // whether or not a shot is taken.
    const char *path = cmdbuf_read_bytes(buf, nullptr);
    float x = cmdbuf_read_float(buf);
    float y = cmdbuf_read_float(buf);
    float w = cmdbuf_read_float(buf);
    float h = cmdbuf_read_float(buf);
    int32_t tolerance = cmdbuf_read_int(buf);
    int32_t key_r = cmdbuf_read_int(buf), key_g = cmdbuf_read_int(buf), key_b = cmdbuf_read_int(buf);
    int32_t key_alpha = cmdbuf_read_int(buf);
    RenderContext *ctx = exec->ctx;
    // Shots are taken only when one-shot commands run, this frame's last pass went into the
    // screenshot texture and that texture exists.
    if (exec->suppress || !exec->shot_drawn || !ctx->screenshot) {
        return;
    }
    if (!file_path_confined(path)) {
        log_warn("Render",
                 "Screenshot '%s' not written: the path must be relative to the screenshot directory "
                 "and must not contain '..'",
                 path ? path : "(null)");
        return;
    }
    if (!render_screenshot_dir()) {
        log_warn("Render", "Screenshot '%s' not written: there is no screenshot directory", path);
        return;
    }
    // add_letterbox is true so the rectangle gets the same letterbox offset whatever pass this
    // command sits in.
    RenderRect rect = render_transform_rect(exec, x, y, w, h, true);
    SDL_Rect area;
    if (!clip_to_texture(rect, ctx->screenshot_width, ctx->screenshot_height, &area)) {
        return;
    }
    uint8_t *pixels = (uint8_t *)SDL_malloc((size_t)area.w * (size_t)area.h * 4);
    if (!pixels) {
        return;
    }
    // Reads from the screenshot texture, then restores the pass's own target so the commands after
    // this one draw where they did before.
    SDL_SetRenderTarget(ctx->renderer, ctx->screenshot);
    int read = SDL_RenderReadPixels(ctx->renderer, &area, SDL_PIXELFORMAT_ABGR8888, pixels, area.w * 4);
    SDL_SetRenderTarget(ctx->renderer, exec->current_target);
    // A failed read writes no file; the pixels are freed either way.
    if (read == 0) {
        render_apply_colour_key(pixels, (size_t)area.w * (size_t)area.h, tolerance, key_r, key_g, key_b, key_alpha);
        write_png(path, pixels, area.w, area.h);
    }
    SDL_free(pixels);
}
