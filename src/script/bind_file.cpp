// bind_file.cpp - FFI::File: reads through the virtual file system, writes to the native disk
// under the game or base directory text (only below it: game files are hostile input),
// deletes in the write directory or below the game directory text.
#include "script/bind_file.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/class.h>
#include <mruby/hash.h>
#include <mruby/string.h>
#include <physfs.h>

#include "base/file.h"
#include "base/file_stamp.h"
#include "base/game_writes.h"
#include "base/log.h"
#include "platform/platform_fs.h"
#include "render/image_loader.h"
#include "script/engine_context.h"
#include "script/method_table.h"

// load_image's pictures become Strings of 4 bytes a pixel: 16 million pixels (64 MB, 4096 x 4096)
// at most, 16384 each way, refused from the header before decoding.
constexpr int FILE_IMAGE_MAX_SIDE = 16384;
constexpr int64_t FILE_IMAGE_MAX_PIXELS = (int64_t)16 * 1024 * 1024;

// FFI::File#mtime(path) -> Integer, -1 when it can't be found
static mrb_value ffi_file_mtime(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    return mrb_int_value(mrb, file_mtime(path));
}

// FFI::File#mtime_stamp(path) -> [modification time in nanoseconds, size], -1 when it can't
// be found: what hot reload compares, as #mtime only has whole seconds
static mrb_value ffi_file_mtime_stamp(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    FileStamp st;
    if (!file_stamp(path, &st)) {
        return mrb_int_value(mrb, -1);
    }
    mrb_value v[2] = { mrb_int_value(mrb, (mrb_int)st.mtime_ns), mrb_int_value(mrb, (mrb_int)st.size) };
    return mrb_ary_new_from_values(mrb, 2, v);
}

// FFI::File#path_exists(path) -> true or false
static mrb_value ffi_file_path_exists(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    return mrb_bool_value(file_exists(path));
}

// data, a buffer from SDL_malloc, as a String (nil for NULL); frees it.
static mrb_value string_of_buffer(mrb_state *mrb, char *data, size_t len)
{
    if (!data) {
        return mrb_nil_value();
    }
    // Only running out of memory can raise here, and then the buffer is the least of it.
    mrb_value s = mrb_str_new(mrb, data, (mrb_int)len);
    SDL_free(data);
    return s;
}

// The file the (path) argument names, as reader reads it whole: a String or nil.
static mrb_value read_whole(mrb_state *mrb, char *(*reader)(const char *path, size_t *out_len))
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    size_t len = 0;
    char *data = reader(path, &len);
    return string_of_buffer(mrb, data, len);
}

// FFI::File#read(path) -> String or nil
static mrb_value ffi_file_read(mrb_state *mrb, mrb_value)
{
    return read_whole(mrb, file_read_all);
}

// FFI::File#read_engine(path) -> String or nil: the engine's own file, packed into the
// executable, never a game folder's file of the same name
static mrb_value ffi_file_read_engine(mrb_state *mrb, mrb_value)
{
    return read_whole(mrb, file_read_engine);
}

// The last max_bytes bytes of a file through the virtual file system (all of a smaller one),
// read without the rest: NULL when it can't be read, or is no regular file (a game folder's
// named pipe would block the open for good). Caller frees with SDL_free.
static char *read_tail(const char *path, uint64_t max_bytes, size_t *out_len)
{
    PHYSFS_File *f = file_open_read(path);
    if (!f) {
        return nullptr;
    }
    PHYSFS_sint64 size = PHYSFS_fileLength(f);
    uint64_t want = size < 0 ? 0 : SDL_min((uint64_t)size, max_bytes);
    char *data = size < 0 ? nullptr : (char *)SDL_malloc((size_t)want + 1);
    bool ok =
        data && PHYSFS_seek(f, (PHYSFS_uint64)size - want) && PHYSFS_readBytes(f, data, want) == (PHYSFS_sint64)want;
    PHYSFS_close(f);
    if (!ok) {
        SDL_free(data);
        return nullptr;
    }
    *out_len = (size_t)want;
    return data;
}

// The (path, max_bytes) arguments of the tail readers; raises for a negative max_bytes.
static uint64_t tail_args(mrb_state *mrb, const char **path)
{
    mrb_int max;
    mrb_get_args(mrb, "zi", path, &max);
    if (max < 0) {
        mrb_raise(mrb, E_ARGUMENT_ERROR, "max_bytes must be 0 or more");
    }
    return (uint64_t)max;
}

// FFI::File#read_tail(path, max_bytes) -> the file's last max_bytes bytes (the whole of a
// smaller file) or nil: a log's end without reading all of it
static mrb_value ffi_file_read_tail(mrb_state *mrb, mrb_value)
{
    const char *path;
    uint64_t max = tail_args(mrb, &path);
    size_t len = 0;
    char *data = read_tail(path, max, &len);
    return string_of_buffer(mrb, data, len);
}

// Notes why the write did not happen for FFI::File#last_write_error (an empty why: it wrote).
static void note_write_error(mrb_state *mrb, bool refused, const char *why)
{
    FileClasses *file = engine_classes<FileClasses>(engine_context(mrb));
    file->last_write_refused = refused;
    SDL_strlcpy(file->last_write_error, why, sizeof file->last_write_error);
}

static mrb_value save(mrb_state *mrb, bool append, const char *dir)
{
    const char *path;
    const char *data;
    mrb_int len;
    mrb_get_args(mrb, "zs", &path, &data, &len);
    static uint32_t refused, failed;
    if (!file_path_confined(path)) {
        static const char why[] =
            "the path must be relative to the game directory, without '..' segments or backslashes";
        log_ratelimited(&refused, "Engine", LOG_WARN, "Refused to write '%s': %s", path, why);
        note_write_error(mrb, true, why);
        return mrb_false_value();
    }
    int result = dir ? file_save_below(append, dir, path, data, (size_t)len) : SDL_SetError("no directory to write in");
    if (result == FILE_SAVE_ESCAPES) {
        static const char why[] = "a symbolic link on the way leads out of the game directory, or the file is a link";
        log_ratelimited(&refused, "Engine", LOG_WARN, "Refused to write '%s': %s", path, why);
        note_write_error(mrb, true, SDL_GetError()); // which link, and where it leads
    } else if (result != 0) {
        log_ratelimited(&failed, "Engine", LOG_WARN, "Couldn't write '%s': %s", path, SDL_GetError());
        note_write_error(mrb, false, SDL_GetError());
    } else {
        note_write_error(mrb, false, "");
    }
    EngineContext *ctx = engine_context(mrb);
    if (result == 0 && dir == ctx->game_dir && !ctx->production) {
        game_writes_note(dir, path);
    }
    return mrb_bool_value(result == 0);
}

// FFI::File#write(path, data) -> true or false (under the game directory text)
static mrb_value ffi_file_write(mrb_state *mrb, mrb_value)
{
    return save(mrb, false, engine_context(mrb)->game_dir);
}

// FFI::File#append(path, data) -> true or false
static mrb_value ffi_file_append(mrb_state *mrb, mrb_value)
{
    return save(mrb, true, engine_context(mrb)->game_dir);
}

// FFI::File#write_root(path, data) -> true or false (under the base directory text)
static mrb_value ffi_file_write_root(mrb_state *mrb, mrb_value)
{
    return save(mrb, false, engine_context(mrb)->base_dir);
}

// FFI::File#append_root(path, data) -> true or false
static mrb_value ffi_file_append_root(mrb_state *mrb, mrb_value)
{
    return save(mrb, true, engine_context(mrb)->base_dir);
}

// FFI::File#last_write_error -> nil when the last write, append, write_root or append_root
// wrote, else [:refused, why] (the path or a link leads out of the directory, or the file is a
// link) or [:failed, why] (the system's reason)
static mrb_value ffi_file_last_write_error(mrb_state *mrb, mrb_value)
{
    const FileClasses *file = engine_classes<FileClasses>(engine_context(mrb));
    if (!file->last_write_error[0]) {
        return mrb_nil_value();
    }
    mrb_value v[2] = { mrb_symbol_value(file->last_write_refused ? mrb_intern_lit(mrb, "refused")
                                                                 : mrb_intern_lit(mrb, "failed")),
                       mrb_str_new_cstr(mrb, file->last_write_error) };
    return mrb_ary_new_from_values(mrb, 2, v);
}

// FFI::File#read_root_tail(path, max_bytes) -> the last max_bytes bytes (all of a smaller file)
// of the file under the base directory text, or nil: what the engine wrote itself, never a
// game folder's file of the same name, which comes first through the virtual file system
static mrb_value ffi_file_read_root_tail(mrb_state *mrb, mrb_value)
{
    const char *path;
    uint64_t max = tail_args(mrb, &path);
    const char *dir = engine_context(mrb)->base_dir;
    size_t len = 0;
    char *data = dir && file_path_confined(path) ? platform_read_tail_below(dir, path, (uint64_t)max, &len) : nullptr;
    return string_of_buffer(mrb, data, len);
}

struct RootListing
{
    mrb_state *mrb;
    mrb_value list;
    int arena;
};

static void add_listed(void *user, const char *name, int64_t size, int64_t mtime_ns)
{
    RootListing *l = (RootListing *)user;
    mrb_value entry[3] = { mrb_str_new_cstr(l->mrb, name), mrb_int_value(l->mrb, (mrb_int)size),
                           mrb_int_value(l->mrb, (mrb_int)mtime_ns) };
    mrb_ary_push(l->mrb, l->list, mrb_ary_new_from_values(l->mrb, 3, entry));
    mrb_gc_arena_restore(l->mrb, l->arena);
}

// FFI::File#list_root(path) -> Array of [name, size in bytes, modification time in nanoseconds]
// for the regular files directly in the directory under the base directory text; [] when it is
// missing or can't be listed
static mrb_value ffi_file_list_root(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    const char *dir = engine_context(mrb)->base_dir;
    RootListing l = { mrb, mrb_ary_new(mrb), 0 };
    l.arena = mrb_gc_arena_save(mrb);
    if (dir && file_path_confined(path)) {
        platform_list_below(dir, path, add_listed, &l);
    }
    return l.list;
}

// FFI::File#get_base_dir -> String
static mrb_value ffi_file_get_base_dir(mrb_state *mrb, mrb_value)
{
    const char *dir = engine_context(mrb)->base_dir;
    return mrb_str_new_cstr(mrb, dir ? dir : "");
}

// FFI::File#get_game_dir -> String
static mrb_value ffi_file_get_game_dir(mrb_state *mrb, mrb_value)
{
    const char *dir = engine_context(mrb)->game_dir;
    return mrb_str_new_cstr(mrb, dir ? dir : "");
}

// FFI::File#load_image(path) -> [pixels, w, h] or nil. The pixels are a String of w x h x 4
// bytes, RGBA, rows top to bottom. nil when the file can't be read or decoded, or is too large
// (named once in the log), or a quit stopped its decode. Decoded in line through the image
// loader (the script waits for it), spending the tick's budget.
static mrb_value ffi_file_load_image(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    int w = 0, h = 0;
    uint8_t *pixels = image_loader_load_now(path, FILE_IMAGE_MAX_SIDE, FILE_IMAGE_MAX_PIXELS, &w, &h);
    if (!pixels) {
        return mrb_nil_value();
    }
    // Only running out of memory can raise here.
    mrb_value bytes = mrb_str_new(mrb, (const char *)pixels, (mrb_int)w * h * 4);
    image_free(pixels);
    mrb_value answer[3] = { bytes, mrb_int_value(mrb, w), mrb_int_value(mrb, h) };
    return mrb_ary_new_from_values(mrb, 3, answer);
}

// FFI::File#list(path) -> Array of entry names, sorted, each once
static mrb_value ffi_file_list(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    mrb_value list = mrb_ary_new(mrb);
    char **names = PHYSFS_enumerateFiles(path);
    if (!names) {
        return list;
    }
    int ai = mrb_gc_arena_save(mrb);
    for (char **n = names; *n; n++) {
        mrb_ary_push(mrb, list, mrb_str_new_cstr(mrb, *n));
        mrb_gc_arena_restore(mrb, ai);
    }
    PHYSFS_freeList(names);
    return list;
}

static const char *const physfs_error_names[] = {
    "PHYSFS_ERR_OTHER_ERROR",      "PHYSFS_ERR_OUT_OF_MEMORY",
    "PHYSFS_ERR_NOT_INITIALIZED",  "PHYSFS_ERR_IS_INITIALIZED",
    "PHYSFS_ERR_ARGV0_IS_NULL",    "PHYSFS_ERR_UNSUPPORTED",
    "PHYSFS_ERR_PAST_EOF",         "PHYSFS_ERR_FILES_STILL_OPEN",
    "PHYSFS_ERR_INVALID_ARGUMENT", "PHYSFS_ERR_NOT_MOUNTED",
    "PHYSFS_ERR_NOT_FOUND",        "PHYSFS_ERR_SYMLINK_FORBIDDEN",
    "PHYSFS_ERR_NO_WRITE_DIR",     "PHYSFS_ERR_OPEN_FOR_READING",
    "PHYSFS_ERR_OPEN_FOR_WRITING", "PHYSFS_ERR_NOT_A_FILE",
    "PHYSFS_ERR_READ_ONLY",        "PHYSFS_ERR_CORRUPT",
    "PHYSFS_ERR_SYMLINK_LOOP",     "PHYSFS_ERR_IO",
    "PHYSFS_ERR_PERMISSION",       "PHYSFS_ERR_NO_SPACE",
    "PHYSFS_ERR_BAD_FILENAME",     "PHYSFS_ERR_BUSY",
    "PHYSFS_ERR_DIR_NOT_EMPTY",    "PHYSFS_ERR_OS_ERROR",
    "PHYSFS_ERR_DUPLICATE",        "PHYSFS_ERR_BAD_PASSWORD",
    "PHYSFS_ERR_APP_CALLBACK",
};

// FFI::File#delete(path) -> nil, false when the path leaves the write directory or names the
// engine's own executable, or raises
static mrb_value ffi_file_delete(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    if (!file_delete_allowed(PHYSFS_getWriteDir(), path)) {
        log_warn("Engine", "Refused to delete '%s': outside the write directory or the engine's own file", path);
        return mrb_false_value();
    }
    if (PHYSFS_delete(path)) {
        return mrb_nil_value();
    }
    int code = (int)PHYSFS_getLastErrorCode();
    if (code >= 1 && code <= 29) {
        mrb_raisef(mrb, E_RUNTIME_ERROR, "Error occurred in delete_file: %s", physfs_error_names[code - 1]);
    }
    mrb_raise(mrb, E_RUNTIME_ERROR,
              "Unknown error occurred in delete_file. Please report this to the engine's developers "
              "with the path you tried to delete.");
    return mrb_nil_value();
}

// FFI::File#delete_in_game_dir(path) -> nil, or raises. Deletes a file or an empty directory
// below the game directory text, where write puts it.
static mrb_value ffi_file_delete_in_game_dir(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    int code = file_delete_native(engine_context(mrb)->game_dir, path);
    if (code == 0) {
        return mrb_nil_value();
    }
    if (code < 1 || code > 29) {
        code = PHYSFS_ERR_OS_ERROR;
    }
    mrb_raisef(mrb, E_RUNTIME_ERROR, "Error occurred in delete_file: %s", physfs_error_names[code - 1]);
    return mrb_nil_value();
}

static void hash_set(mrb_state *mrb, mrb_value hash, const char *key, mrb_value value)
{
    mrb_hash_set(mrb, hash, mrb_symbol_value(mrb_intern_cstr(mrb, key)), value);
}

// FFI::File#stat(path) -> Hash or nil
static mrb_value ffi_file_stat(mrb_state *mrb, mrb_value)
{
    mrb_value path;
    mrb_get_args(mrb, "S", &path);
    PHYSFS_Stat st;
    if (!PHYSFS_stat(mrb_string_value_cstr(mrb, &path), &st)) {
        return mrb_nil_value();
    }
    const char *type = st.filetype == PHYSFS_FILETYPE_REGULAR     ? "regular"
                       : st.filetype == PHYSFS_FILETYPE_DIRECTORY ? "directory"
                       : st.filetype == PHYSFS_FILETYPE_SYMLINK   ? "symlink"
                                                                  : "other";
    mrb_value h = mrb_hash_new(mrb);
    hash_set(mrb, h, "path", path);
    hash_set(mrb, h, "file_size", mrb_int_value(mrb, st.filesize));
    hash_set(mrb, h, "mod_time", mrb_int_value(mrb, st.modtime));
    hash_set(mrb, h, "create_time", mrb_int_value(mrb, st.createtime));
    hash_set(mrb, h, "access_time", mrb_int_value(mrb, st.accesstime));
    hash_set(mrb, h, "readonly", mrb_bool_value(st.readonly != 0));
    hash_set(mrb, h, "file_type", mrb_symbol_value(mrb_intern_cstr(mrb, type)));
    return h;
}

void bind_file(EngineContext *ctx)
{
    mrb_state *mrb = ctx->mrb;
    RClass *c = mrb_define_class_under(mrb, ctx->ffi_module, "File", mrb->object_class);
    engine_classes<FileClasses>(ctx)->file = c;
    const MethodDef methods[] = {
        { c, "mtime", ffi_file_mtime, MRB_ARGS_REQ(1) },
        { c, "mtime_stamp", ffi_file_mtime_stamp, MRB_ARGS_REQ(1) },
        { c, "path_exists", ffi_file_path_exists, MRB_ARGS_REQ(1) },
        { c, "read", ffi_file_read, MRB_ARGS_REQ(1) },
        { c, "read_tail", ffi_file_read_tail, MRB_ARGS_REQ(2) },
        { c, "read_engine", ffi_file_read_engine, MRB_ARGS_REQ(1) },
        { c, "write", ffi_file_write, MRB_ARGS_REQ(2) },
        { c, "append", ffi_file_append, MRB_ARGS_REQ(2) },
        { c, "write_root", ffi_file_write_root, MRB_ARGS_REQ(2) },
        { c, "append_root", ffi_file_append_root, MRB_ARGS_REQ(2) },
        { c, "last_write_error", ffi_file_last_write_error, MRB_ARGS_NONE() },
        { c, "read_root_tail", ffi_file_read_root_tail, MRB_ARGS_REQ(2) },
        { c, "list_root", ffi_file_list_root, MRB_ARGS_REQ(1) },
        { c, "get_base_dir", ffi_file_get_base_dir, MRB_ARGS_NONE() },
        { c, "get_game_dir", ffi_file_get_game_dir, MRB_ARGS_NONE() },
        { c, "load_image", ffi_file_load_image, MRB_ARGS_REQ(1) },
        { c, "list", ffi_file_list, MRB_ARGS_REQ(1) },
        { c, "delete", ffi_file_delete, MRB_ARGS_REQ(1) },
        { c, "delete_in_game_dir", ffi_file_delete_in_game_dir, MRB_ARGS_REQ(1) },
        { c, "stat", ffi_file_stat, MRB_ARGS_REQ(1) },
    };
    method_table_define(mrb, methods);
}
