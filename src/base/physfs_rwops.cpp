// physfs_rwops.cpp - SDL_RWops callbacks over a read-only PhysicsFS handle, or over the gate's
// reader of a game's file.
#include "base/physfs_rwops.h"

#include <physfs.h>

#include "base/file.h"

static PHYSFS_File *handle(SDL_RWops *rw)
{
    // For streams from physfs_rwops_open_read, data1 holds the PhysicsFS handle.
    return (PHYSFS_File *)rw->hidden.unknown.data1;
}

static int physfs_error(const char *format)
{
    // format needs exactly one %s, filled with PhysicsFS's last error text; the result is
    // SDL_SetError's -1.
    return SDL_SetError(format, PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
}

static Sint64 physfs_rwops_size(SDL_RWops *rw)
{
    return PHYSFS_fileLength(handle(rw));
}

// Each whence becomes an absolute target first: with a 100-byte file, RW_SEEK_END with -10 gives
// 90.
static Sint64 physfs_rwops_seek(SDL_RWops *rw, Sint64 offset, int whence)
{
    PHYSFS_File *f = handle(rw);
    Sint64 target;
    switch (whence) {
    case RW_SEEK_SET:
        target = offset;
        break;
    case RW_SEEK_CUR: {
        Sint64 current = PHYSFS_tell(f);
        if (current == -1) {
            return physfs_error("Can't find position in file: %s");
        }
        // A zero move from the current spot answers the position without calling PHYSFS_seek.
        if (offset == 0) {
            return current;
        }
        target = current + offset;
        break;
    }
    case RW_SEEK_END: {
        Sint64 length = PHYSFS_fileLength(f);
        if (length == -1) {
            return physfs_error("Can't find end of file: %s");
        }
        target = length + offset;
        break;
    }
    default:
        return SDL_SetError("Invalid 'whence' parameter.");
    }
    // Only a negative target is refused here; a target past the end is left to PHYSFS_seek.
    if (target < 0) {
        return SDL_SetError("Attempt to seek past start of file.");
    }
    if (!PHYSFS_seek(f, (PHYSFS_uint64)target)) {
        return physfs_error("PhysicsFS error: %s");
    }
    return target;
}

static size_t physfs_rwops_read(SDL_RWops *rw, void *dest, size_t size, size_t count)
{
    if (size == 0 || count == 0) {
        return 0;
    }
    // This keeps size * count from wrapping.
    if (count > SIZE_MAX / size) {
        SDL_SetError("PhysicsFS error: read of %zu objects of %zu bytes is too large", count, size);
        return 0;
    }
    PHYSFS_File *f = handle(rw);
    PHYSFS_sint64 got = PHYSFS_readBytes(f, dest, (PHYSFS_uint64)(size * count));
    if (got == (PHYSFS_sint64)(size * count)) {
        return count;
    }
    // A read error (-1) is an error, not a short read at the end of the file.
    if (got >= 0 && PHYSFS_eof(f)) {
        // Only whole objects count: with size 4 and 10 bytes read, 2 is returned and the last 2
        // bytes are consumed but not counted.
        return (size_t)got / size;
    }
    physfs_error("PhysicsFS error: %s");
    return 0;
}

static size_t physfs_rwops_write(SDL_RWops *rw, const void *src, size_t size, size_t count)
{
    // A size of 0 passes and writes nothing.
    if (size != 0 && count > SIZE_MAX / size) {
        SDL_SetError("PhysicsFS error: write of %zu objects of %zu bytes is too large", count, size);
        return 0;
    }
    PHYSFS_sint64 wrote = PHYSFS_writeBytes(handle(rw), src, (PHYSFS_uint64)(size * count));
    if (wrote < 0 || (size && (size_t)wrote < size * count)) {
        physfs_error("PhysicsFS error: %s");
        // On a short write the error is set and the whole objects that did get written are still
        // reported.
        return wrote > 0 && size ? (size_t)wrote / size : 0;
    }
    return size ? (size_t)wrote / size : 0;
}

static int physfs_rwops_close(SDL_RWops *rw)
{
    // When closing fails, the RWops is not freed and -1 is returned.
    if (!PHYSFS_close(handle(rw))) {
        return physfs_error("PhysicsFS error: %s");
    }
    SDL_FreeRW(rw);
    return 0;
}

SDL_RWops *physfs_rwops_open_read(const char *path)
{
    PHYSFS_File *f = file_open_read(path);
    if (!f) {
        physfs_error("PhysicsFS error: %s");
        return nullptr;
    }
    SDL_RWops *rw = SDL_AllocRW();
    if (!rw) {
        // The handle is closed so a failed allocation leaves nothing open; SDL's own error stays
        // in SDL_GetError().
        PHYSFS_close(f);
        return nullptr;
    }
    rw->size = physfs_rwops_size;
    rw->seek = physfs_rwops_seek;
    rw->read = physfs_rwops_read;
    rw->write = physfs_rwops_write;
    rw->close = physfs_rwops_close;
    rw->hidden.unknown.data1 = f;
    return rw;
}

static GameFileReader *game_reader(SDL_RWops *rw)
{
    // For streams from physfs_rwops_open_game, data1 holds a GameFileReader, so these callbacks
    // never meet a PhysicsFS handle.
    return (GameFileReader *)rw->hidden.unknown.data1;
}

static Sint64 game_rwops_size(SDL_RWops *rw)
{
    return game_reader(rw)->size;
}

static Sint64 game_rwops_seek(SDL_RWops *rw, Sint64 offset, int whence)
{
    GameFileReader *reader = game_reader(rw);
    // An invalid whence yields the size here but is refused before from is used.
    Sint64 from = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? reader->at : reader->size;
    if (whence != RW_SEEK_SET && whence != RW_SEEK_CUR && whence != RW_SEEK_END) {
        return SDL_SetError("Invalid 'whence' parameter.");
    }
    // The first test refuses a result below zero (at 10, RW_SEEK_CUR with -11), and the second
    // refuses an Sint64 overflow, under the same message.
    if (offset < -from || (offset > 0 && from > INT64_MAX - offset)) {
        return SDL_SetError("Attempt to seek past start of file.");
    }
    if (whence == RW_SEEK_CUR && offset == 0) {
        return reader->at;
    }
    if (!game_file_seek(reader, from + offset)) {
        return physfs_error("PhysicsFS error: %s");
    }
    return from + offset;
}

static size_t game_rwops_read(SDL_RWops *rw, void *dest, size_t size, size_t count)
{
    if (size == 0 || count == 0) {
        return 0;
    }
    // The byte count must also fit the int64_t that game_file_read takes.
    if (count > SIZE_MAX / size || size * count > (size_t)INT64_MAX) {
        SDL_SetError("PhysicsFS error: read of %zu objects of %zu bytes is too large", count, size);
        return 0;
    }
    GameFileReader *reader = game_reader(rw);
    int64_t got = game_file_read(reader, dest, (int64_t)(size * count));
    // Bytes read before a failure are still returned as whole objects, with the error set.
    if (reader->status != GAME_FILE_OK) {
        SDL_SetError("PhysicsFS error: %s", game_file_status_text(reader->status, GAME_FILE_KIND_COUNT));
    }
    return (size_t)got / size;
}

static size_t game_rwops_write(SDL_RWops *, const void *, size_t, size_t)
{
    SDL_SetError("PhysicsFS error: a game's file is read only");
    return 0;
}

static int game_rwops_close(SDL_RWops *rw)
{
    GameFileReader *reader = game_reader(rw);
    game_file_close(reader);
    // The reader is freed only after game_file_close, and close always reports success.
    SDL_free(reader);
    SDL_FreeRW(rw);
    return 0;
}

SDL_RWops *physfs_rwops_open_game(const char *path, GameFileKind kind, size_t buffer_bytes, const SDL_atomic_t *stop,
                                  GameFileStatus *status)
{
    GameFileStatus local;
    // When the caller passes no status, the gate's answer goes to a local variable.
    status = status ? status : &local;
    // Both allocations happen before game_file_open, so an allocation failure leaves no file open.
    GameFileReader *reader = (GameFileReader *)SDL_calloc(1, sizeof *reader);
    SDL_RWops *rw = reader ? SDL_AllocRW() : nullptr;
    if (!rw) {
        SDL_free(reader);
        *status = GAME_FILE_UNREADABLE;
        SDL_OutOfMemory();
        return nullptr;
    }
    *status = game_file_open(path, kind, 0, buffer_bytes, stop, reader, nullptr);
    if (*status != GAME_FILE_OK) {
        // The message reads as the kind's name, the quoted path, "is", then the status text.
        SDL_SetError("%s '%s' is %s", game_file_kind_name(kind), path ? path : "(null)",
                     game_file_status_text(*status, kind));
        SDL_free(reader);
        SDL_FreeRW(rw);
        return nullptr;
    }
    rw->size = game_rwops_size;
    rw->seek = game_rwops_seek;
    rw->read = game_rwops_read;
    rw->write = game_rwops_write;
    rw->close = game_rwops_close;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = reader;
    return rw;
}
