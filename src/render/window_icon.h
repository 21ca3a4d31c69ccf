// window_icon.h - the window's icon, named by the game's metadata (game_metadata.icon): read
// through the image loader like any image (its header and pixels within their bounds, in line
// while the frame's budget lasts, else on the loading queue), shrunk to what window systems take
// (an X server refuses a property of a 2048 x 2048 icon, and Xlib then ends the process), and set
// once decoded: at once, or in the frame its job comes back.
#pragma once

struct RenderContext;
struct ImageJob;

// The icon's largest side once shrunk: the largest size desktops show, and a property of 256 KB.
constexpr int WINDOW_ICON_MAX_SIDE = 256;

// Main (render) thread, once the window exists. A missing icon is no error and is not named
// (most games have no metadata/icon.png, the default); any other refusal is named once.
void window_icon_load(RenderContext *ctx, const char *path);
// Render thread: the icon's loading job, taken in (render_take_loaded); the caller frees it.
void window_icon_take_job(RenderContext *ctx, ImageJob *job);
