// window_icon.cpp - the window's icon through the image loader (see window_icon.h).
#include "render/window_icon.h"

#include <SDL.h>

#include "render/image_loader.h"
#include "render/render_context.h"

// Sets the decoded pixels (freed here) as the icon.
static void set_icon(SDL_Window *window, uint8_t *pixels, int w, int h)
{
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
    if (surface) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    image_free(pixels);
}

// Its size, then its pixels, each in line or on the queue; set when decoded here.
static void fetch(RenderContext *ctx, const char *path)
{
    ImageAsk ask = { .path = path,
                     .purpose = IMAGE_FOR_ICON,
                     .owner = ctx,
                     .serial = 0,
                     .max_side = RENDER_MAX_TEXTURE_SIZE_CAP,
                     .fit_side = WINDOW_ICON_MAX_SIDE,
                     .budget = &ctx->inline_budget,
                     .epoch = ctx->frame_count,
                     .inbox = &ctx->image_inbox };
    ImageGot got;
    ImageStep step = image_loader_fetch(&ask, &got);
    if (step == IMAGE_DECODED) {
        set_icon(ctx->window, got.pixels, got.pixel_w, got.pixel_h);
    }
}

void window_icon_load(RenderContext *ctx, const char *path)
{
    if (!ctx->window || !path || !*path) {
        return;
    }
    GameFileInfo file;
    if (game_file_check(path, GAME_FILE_IMAGE, &file) == GAME_FILE_MISSING) {
        return;
    }
    fetch(ctx, path);
}

void window_icon_take_job(RenderContext *ctx, ImageJob *job)
{
    if (job->pixels) {
        set_icon(ctx->window, job->pixels, job->pixel_w, job->pixel_h);
        job->pixels = nullptr;
    } else if (job->header_only && !job->info.stopped) {
        fetch(ctx, job->path);
    }
}
