// startup.cpp - the start-up sequence: media layer, logging, cvars, command line, the virtual
// file system's search path and write directory, metadata, the interpreter with the runtime
// library, the render context, audio, the script bindings, the first frame and the runtime
// object. Runs once on the main thread before the simulation thread exists (the runtime
// library loads and the sound device opens on threads of their own beside the window); any
// failure ends the process through startup_failure, on the main thread.
#include "app/engine.h"
#include "app/startup_script.h"

#include <SDL.h>
#include <physfs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "base/cmdbuf.h"
#include "base/cmdline.h"
#include "base/cvar.h"
#include "base/file.h"
#include "base/frame_sync.h"
#include "base/janitor.h"
#include "base/log.h"
#include "base/metadata.h"
#include "base/quit_watch.h"
#include "base/text.h"
#include "base/write_dir.h"
#include "devtools/httpd.h"
#include "input/controller.h"
#include "input/controller_mapping.h"
#include "platform/platform_display.h"
#include "platform/platform_fs.h"
#include "platform/platform_process.h"
#include "render/draw_stream.h"
#include "render/render_context.h"
#include "script/script.h"

static const char *const controller_mapping_files[] = {
    "metadata/engine_controller_mappings.txt",
    "metadata/game_controller_mappings.txt",
    "user_controller_mappings.txt",
};

void startup_failure(const char *format, ...)
{
    audio_init_abandon(); // no thread may be in SDL's audio code while it shuts down
    startup_script_abandon();
    log_finish();
    char reason[256];
    va_list args;
    va_start(args, format);
    SDL_vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    fprintf(stderr, "\n\n%s:\n%s\n\n", "Startup failure!", reason);
    fflush(stderr);
    // The box is modal and nobody may be there to close it: a script's timeout or a Ctrl+C
    // must still end the run.
    quit_watch_exit_on_signal();
    platform_children_end_with_process();
    // A headless run (tests, CI) must not block on a dialog nobody can close.
    if (platform_can_show_message_box()) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Startup failure!", reason, nullptr);
    }
    if (PHYSFS_isInit()) {
        PHYSFS_deinit();
    }
    SDL_Quit();
    exit(1);
}

// Another program destroyed the window or cut it off the display (xkill): the run ends as a
// closed window ends it, rather than inside the window system's library with the sound device
// open. Called inside that library.
static void quit_on_display_lost(void)
{
    log_warn("Engine", "The window was lost to another program: quitting.");
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    quit.quit.timestamp = SDL_GetTicks();
    SDL_PushEvent(&quit);
}

static const char *physfs_error()
{
    return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

static void *physfs_alloc_malloc(PHYSFS_uint64 size)
{
    return size > SIZE_MAX ? nullptr : SDL_malloc((size_t)size);
}

static void *physfs_alloc_realloc(void *ptr, PHYSFS_uint64 size)
{
    return size > SIZE_MAX ? nullptr : SDL_realloc(ptr, (size_t)size);
}

static void physfs_alloc_free(void *ptr)
{
    SDL_free(ptr);
}

static bool production_build()
{
    return cvar_read_bool(&game_metadata.deployment);
}

// A marker counts when the file system can stat it and reports a modification time above 0.
static bool marker_present(const char *path)
{
    return file_mtime(path) > 0;
}

static void register_engine_cvars()
{
    if (!renderer_register_cvars()) {
        startup_failure("Failed to register engine cvars: %s", SDL_GetError());
    }
    if (!game_metadata_register_cvars()) {
        startup_failure("Failed to register engine cvars: %s", SDL_GetError());
    }
    if (!httpd_register_cvars()) {
        startup_failure("Failed to register engine cvars: %s", SDL_GetError());
    }
    if (!cvar_create_int(
            "controller.config_ui",
            "Use the controller config UI? 0==for unknown joysticks, 1==for all joysticks, -1==for no joysticks",
            &controller_config_ui, 0)) {
        startup_failure("Failed to register engine cvars: %s", SDL_GetError());
    }
}

// The executable, opened through the installation directory while nothing else is mounted in
// front of it: its archive is mounted again once every folder is (file_mount_engine_files).
static PHYSFS_File *open_executable(const char *exe, const char *base_path)
{
    size_t n = SDL_strlen(base_path);
    if (!exe || SDL_strncmp(exe, base_path, n) != 0) {
        return nullptr;
    }
    const char *name = exe + n;
    const char *real = PHYSFS_getRealDir(name);
    return real && SDL_strcmp(real, base_path) == 0 ? file_open_read(name) : nullptr;
}

static void mount_search_path(const CommandLine &cl, char *base_path, char **out_game_dir, char **out_mygame,
                              PHYSFS_File **out_executable)
{
    PHYSFS_Allocator allocator = { nullptr, nullptr, physfs_alloc_malloc, physfs_alloc_realloc, physfs_alloc_free };
    if (!PHYSFS_setAllocator(&allocator)) {
        startup_failure("PHYSFS_setAllocator failed: %s", physfs_error());
    }
    char *exe = platform_executable_path();
    if (!PHYSFS_init(exe)) {
        SDL_free(exe);
        startup_failure("PHYSFS_init failed: %s", physfs_error());
    }
    // An executable with no archive appended simply adds nothing.
    if (exe) {
        PHYSFS_mount(exe, nullptr, 0);
    }
    if (!base_path) {
        startup_failure("Couldn't find installation directory: %s", SDL_GetError());
    }
    if (!PHYSFS_mount(base_path, nullptr, 0)) {
        startup_failure("Couldn't mount installation directory: %s", physfs_error());
    }
    *out_executable = open_executable(exe, base_path);
    SDL_free(exe);
    *out_game_dir = nullptr;
    *out_mygame = nullptr;
    if (cl.game_dir) {
        if (!PHYSFS_mount(cl.game_dir, nullptr, 0)) {
            startup_failure("Couldn't mount '%s' directory: %s", cl.game_dir, physfs_error());
        }
        *out_game_dir = (char *)cl.game_dir;
    } else if (!file_exists("app") && file_exists("mygame")) {
        // The media layer's base path ends in a separator already.
        size_t n = SDL_strlen(base_path);
        *out_mygame = alloc_printf("%s%smygame", base_path, n > 0 && base_path[n - 1] == '/' ? "" : "/");
        if (!*out_mygame) {
            startup_failure("Out of memory!");
        }
        if (!PHYSFS_mount(*out_mygame, nullptr, 0)) {
            startup_failure("Couldn't mount '%s' directory: %s", *out_mygame, physfs_error());
        }
        *out_game_dir = *out_mygame;
    }
}

// Metadata text is the game's: control characters in it are escaped before they reach a
// terminal.
static void log_fact(const char *label, const char *text)
{
    char *safe = text_escape_controls(text);
    log_info("Engine", "%s: %s", label, safe ? safe : "(out of memory)");
    SDL_free(safe);
}

static void log_game_facts(const char *game_dir)
{
    log_info("Engine", "Game Dir: %s", game_dir ? game_dir : "(null)");
    log_fact("Game ID", game_metadata.gameid);
    log_fact("Game Title", game_metadata.gametitle);
    log_fact("Game Version", game_metadata.version);
    log_fact("Game Package ID", game_metadata.packageid);
    log_fact("Game Developer ID", game_metadata.devid);
    log_fact("Game Developer Title", game_metadata.devtitle);
    log_info("Engine", "Production Build: %s", production_build() ? "yes" : "no");
    log_info("Engine", "Remote Hotload: %s", cvar_read_bool(&game_metadata.remote_hotload) ? "yes" : "no");
}

// The per-user preference directory of a production build, named by the developer and game
// titles made safe as path components.
static const char *production_write_dir()
{
    char org[128], app[128];
    write_dir_component(game_metadata.devtitle, game_metadata.gameid, org, sizeof org);
    write_dir_component(game_metadata.gametitle, game_metadata.gameid, app, sizeof app);
    return PHYSFS_getPrefDir(org, app);
}

static const char *set_write_dir(const char *base_path)
{
    const char *write_dir = production_build() ? production_write_dir() : base_path;
    if (!write_dir) {
        startup_failure("Couldn't mount write directory: %s", physfs_error());
    }
    if (!PHYSFS_setWriteDir(write_dir)) {
        startup_failure("Couldn't set write directory: %s", physfs_error());
    }
    if (SDL_strcmp(write_dir, base_path) != 0 && !PHYSFS_mount(write_dir, nullptr, 0)) {
        startup_failure("Couldn't mount write directory: %s", physfs_error());
    }
    PHYSFS_mkdir("logs");
    return write_dir;
}

// Remote hot load's downloads go to a folder of their own in the write directory (the client,
// tessar/devserver/hotload_client.rb, writes there), read before the game's files only in a
// run that follows a development machine. Every production run starts with it empty: no
// download outlives the run that fetched it, and a run that doesn't follow reads the
// release's own files.
constexpr const char *REMOTE_HOTLOAD_DOWNLOADS = "remote_hotload_downloads";

static void prepare_remote_hotload_downloads(const char *write_dir)
{
    if (!production_build()) {
        return;
    }
    int removed = platform_remove_tree_below(write_dir, REMOTE_HOTLOAD_DOWNLOADS);
    if (removed != 0) {
        log_warn("Engine", "Couldn't remove the remote hot load downloads of an earlier run from %s: %s", write_dir,
                 removed == PLATFORM_FS_ESCAPES ? "a link on the way leads out" : strerror(removed));
    }
    if (!cvar_read_bool(&game_metadata.remote_hotload)) {
        return;
    }
    size_t n = SDL_strlen(write_dir);
    char *dir =
        alloc_printf("%s%s%s", write_dir, n > 0 && write_dir[n - 1] == '/' ? "" : "/", REMOTE_HOTLOAD_DOWNLOADS);
    if (!dir || !PHYSFS_mkdir(REMOTE_HOTLOAD_DOWNLOADS) || !PHYSFS_mount(dir, nullptr, 0)) {
        log_warn("Engine", "Remote hot load's downloads in %s can't be read: %s", dir ? dir : REMOTE_HOTLOAD_DOWNLOADS,
                 dir ? physfs_error() : "out of memory");
    }
    SDL_free(dir);
}

// Without a game folder on the command line the game is the installation's own app/ or the
// mygame folder beside the executable; when neither holds app/main.rb there is nothing to run,
// and a window would open black with no word of why. The reason goes to the log as well, since
// the log is where a player's report comes from.
static void require_a_game(const CommandLine &cl, const char *base_path, const char *mygame)
{
    if (cl.game_dir || file_exists("app/main.rb")) {
        return;
    }
    char *reason = mygame ? alloc_printf("No game to run: '%s' has no app/main.rb. Name the game's folder: "
                                         "tessaroven GAME_DIR",
                                         mygame)
                          : alloc_printf("No game to run: '%s' has no app/main.rb and no mygame folder. Name the "
                                         "game's folder: tessaroven GAME_DIR",
                                         base_path);
    if (!reason) {
        startup_failure("Out of memory!");
    }
    log_error("Engine", "%s", reason);
    startup_failure("%s", reason);
}

// The media layer with no subsystem yet, the log, the engine's cvars and the command line;
// the first tick is set to wait for a rendered frame.
static CommandLine start_logging_and_options(int argc, char **argv)
{
    SDL_AtomicSet(&frame_sync.frame_presented, 0);
    SDL_AtomicSet(&frame_sync.pause_request, 1);
    if (SDL_Init(0) < 0) {
        startup_failure("SDL_Init(0) failed: %s", SDL_GetError());
    }
    if (!log_init()) {
        startup_failure("Failed to initialize logging: %s", SDL_GetError());
    }
    register_engine_cvars();
    CommandLine cl = cmdline_parse(argc, argv);
    if (cl.fatal) {
        startup_failure("%s", cl.fatal);
    }
    return cl;
}

// Video, and the threads and pools every later step may use.
static void start_video_and_threads()
{
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        startup_failure("SDL_Init(SDL_INIT_VIDEO) failed: %s", SDL_GetError());
    }
    if (!quit_watch_start()) {
        startup_failure("Couldn't create the quit watch thread: %s", SDL_GetError());
    }
    events_init();
    if (!cmdbuf_pool_init()) {
        startup_failure("Thread initialization failed");
    }
    if (!janitor_init()) {
        startup_failure("Couldn't initialize janitor: %s", SDL_GetError());
    }
}

// The game's metadata and cvar files, read through the search path; a marker file or the
// command line makes the run a production one.
static void load_game_settings(const CommandLine &cl, const char *game_dir)
{
    game_metadata_load("metadata/game_metadata.txt");
    if (cl.production || marker_present("metadata/TESSAROVEN_PRODUCTION_BUILD")) {
        game_metadata_override("game_metadata.deployment", "1");
    }
    if (marker_present("metadata/TESSAROVEN_REMOTE_HOTLOAD")) {
        game_metadata_override("game_metadata.remote_hotload", "1");
    }
    log_game_facts(game_dir);
    cvar_load_file("metadata/cvars.txt");
    cvar_load_file("user_cvars.txt");
}

static void start_controllers()
{
    controller_mappings_load(controller_mapping_files, (int)SDL_arraysize(controller_mapping_files),
                             CONTROLLER_MAPPING_MAX_LINES);
    SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
    SDL_Init(SDL_INIT_GAMECONTROLLER);
}

// The window and renderer stay on this thread; the sound device opens and the runtime
// library loads beside them, and the interpreter gets its bindings once both are there.
static void open_window_beside_script(const char *game_dir, const char *base_path, const char *write_dir, int argc,
                                      char **argv)
{
    // Nothing waits for the sound device until the game plays its first sound.
    audio_init_begin();
    startup_script_begin(game_dir, base_path, write_dir, production_build(), argc, argv);
    engine_render_context = render_context_create();
    if (!engine_render_context) {
        startup_failure("Couldn't create render context: %s", SDL_GetError());
    }
    platform_display_on_lost(engine_render_context->window, quit_on_display_lost);
    startup_script_finish();
    script_bind(engine_render_context);
    if (render_set_screenshot_dir(script_game_dir()) < 0) {
        startup_failure("Out of memory!");
    }
    engine_render_context->origin_set = 0;
}

// The runtime object is made while the first frame's stream is open, so what it draws as it
// starts is the first frame the render thread shows.
static void create_runtime_with_first_frame(int argc, char **argv)
{
    CommandBuffer *frame = cmdbuf_acquire();
    if (!frame) {
        startup_failure("Out of memory!");
    }
    draw_write_header(frame);
    script_draw_into(frame);
    script_create_runtime(argc, argv, engine_render_context);
    script_draw_into(nullptr);
    if (frame->failed) {
        cmdbuf_release(frame);
    } else {
        cmdqueue_push(engine_render_context->frames, frame);
    }
}

void engine_start(int argc, char **argv)
{
    CommandLine cl = start_logging_and_options(argc, argv);
    start_video_and_threads();
    char *base_path = SDL_GetBasePath();
    char *game_dir = nullptr, *mygame = nullptr;
    PHYSFS_File *executable = nullptr;
    mount_search_path(cl, base_path, &game_dir, &mygame, &executable);
    load_game_settings(cl, game_dir);
    const char *write_dir = set_write_dir(base_path);
    if (!log_configure()) {
        startup_failure("Logging startup failed: %s", SDL_GetError());
    }
    require_a_game(cl, base_path, mygame);
    prepare_remote_hotload_downloads(write_dir);
    if (!file_mount_engine_files(executable)) {
        log_warn("Engine", "The engine's own files can't be read apart from the game's: the development server "
                           "serves no style sheet or pictures with the manual.");
    }
    start_controllers();
    open_window_beside_script(game_dir, base_path, write_dir, argc, argv);
    create_runtime_with_first_frame(argc, argv);
    // A device still opening is not waited for; one that has failed already stops start-up.
    if (audio_init_poll() == 0) {
        startup_failure("Couldn't initialize audio");
    }
    SDL_free(base_path);
    SDL_free(mygame);
    log_info("Engine", "Janitor is using %d threads.", janitor_thread_count());
}
