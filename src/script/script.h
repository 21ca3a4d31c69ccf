// script.h - the script layer as the program's top (src/app) sees it, in plain types: the
// render context, the interpreter's start-up in its steps, the draw stream scripts write into,
// the script half of a simulation frame, the event batches, and the runtime's goodbye. No
// interpreter type appears here, so start-up and the per-frame function build without mruby's
// headers.
#pragma once

#include <cstdint>

struct CommandBuffer;
struct LogEntry;
struct RenderContext;

extern RenderContext *engine_render_context;

// How start-up steps report a failure: printf-style; it may end the process (app's
// startup_failure) or return, and then the step returns at once.
typedef void (*ScriptFailure)(const char *format, ...);

// --- the event batches the render thread queues (bridge_events.cpp) ----------------------
// Main thread, right after SDL's video subsystem starts: turns SDL's file and text drop
// events off, since each carries text that SDL allocates for whoever reads the event.
void events_init();
// True once a batch held the media layer's quit event; never cleared while the engine runs.
// The game has then had every event queued before the quit, which quit_watch_requested (a
// quit asked for, seen as it is queued) does not wait for: the two answer different questions.
bool events_quit_requested();
// Frees the fingers still down and forgets the quit event and the finger numbers. Main
// thread at shutdown, after the simulation thread has ended.
void events_shutdown();

// --- start-up: once, in this order; each failure goes to fail. Main thread, except that
// script_open and script_set_args may run on another while the main thread makes the window.
// Opens the interpreter, sets the game and base directories scripts see (the write directory
// for a production build) and runs the runtime library.
void script_open(const char *game_dir, const char *base_path, const char *write_dir, bool production,
                 ScriptFailure fail);
// The directory scripts see as the game's (set by script_open).
const char *script_game_dir();
// The command line for scripts and the symbols the draw and tick paths use.
void script_set_args(int argc, char **argv);
// Defines the FFI classes and the draw bindings, which draw for render.
void script_bind(RenderContext *render);
// Creates the runtime object (its first commands go to the stream script_draw_into named),
// gives the game an empty tick until app/main.rb defines one, and builds the texture atlas.
void script_create_runtime(int argc, char **argv, RenderContext *render);

// Scripts' draw commands go into buf from now on, their sprites encoded for the render scale
// as it is now; NULL once the stream is handed over, and scripts then write nothing. The
// thread that runs script code: the main thread for start-up's first frame, then the
// simulation thread around each frame.
void script_draw_into(CommandBuffer *buf);

// --- one simulation frame: simulation thread, in the order app/simulation.cpp calls them ---
// Saves the interpreter's object arena for the frame; script_frame_end restores it.
int script_frame_begin();
void script_frame_end(int arena);
// Loads the files the runtime queued for reloading; answers how many were queued.
int64_t script_hot_reload();
void script_send_frame_rates(unsigned simulation_fps, unsigned render_fps);
// Controller key transitions, the queued event batches, a fresh controller sample, the
// analog sticks and the (unused) tracked positions.
void script_send_input(RenderContext *render);
// The device and render sizes, once the render thread has run the first origin command.
void script_send_sizes(RenderContext *render);
// Polls the development server and hands each complete request to the runtime.
void script_serve_http_requests();
void script_send_resized(bool resized);
void script_send_tick();
void script_send_reload_complete();
// Lets the runtime write its pixel arrays, then writes DRAW_OP_PASSES with every pass into
// buf, the top-level commands scripts wrote meanwhile, and the screenshots the runtime asked
// for.
void script_write_passes(CommandBuffer *buf);
// Hands the runtime's queued sounds to the audio layer.
void script_walk_audio();
// Hands what the HTTP client received since the last tick to the scripts' receivers.
void script_drain_http();
bool script_quit_requested();
// Shows each log entry (a list from log_take_pending) to the runtime.
void script_publish_log(const LogEntry *list);

// --- shutdown: main thread, after the simulation thread has ended -------------------------
// Tells the runtime the engine quits (quit!); nothing when no interpreter was opened.
void script_send_quit();
// The exit status the runtime asks for (a failed start-up evaluation or test run: 1); 0 when
// there is no runtime or it answers anything but an Integer from 0 to 255 (others give 1).
int script_exit_status();
