// metadata.cpp - the game_metadata.* cvar table and the loader of metadata/game_metadata.txt.
#include "base/metadata.h"

#include <SDL.h>

#include "base/file.h"
#include "base/log.h"
#include "base/text.h"

// key_of skips this prefix's length to reach a row's bare key (for example "game_metadata.icon"
// gives "icon"), and game_metadata_override accepts only names that begin with it.
constexpr const char *GAME_METADATA_PREFIX = "game_metadata.";
// The present flags in game_metadata_load are indexed by row number, so the required keys (devid,
// devtitle, gameid, gametitle, version) must stay the first five rows of the table.
constexpr int GAME_METADATA_REQUIRED = 5; // the first rows of the table

GameMetadata game_metadata;

// Each row binds a cvar name, its type, description, storage field in game_metadata and the
// default text that game_metadata_load restores before it applies the file.
const GameMetadataCvar GAME_METADATA_CVARS[GAME_METADATA_CVAR_COUNT] = {
    { "game_metadata.devid", CVAR_STRING, "Developer ID (simple identifier)", &game_metadata.devid,
      GAME_METADATA_DEFAULT_DEVID },
    { "game_metadata.devtitle", CVAR_STRING, "Actual developer name", &game_metadata.devtitle,
      GAME_METADATA_DEFAULT_DEVTITLE },
    { "game_metadata.gameid", CVAR_STRING, "Game ID (simple identifier)", &game_metadata.gameid, "hello-SDL" },
    { "game_metadata.gametitle", CVAR_STRING, "Actual game name", &game_metadata.gametitle,
      "Update metadata/game_metadata.txt in your mygame directory to change this title." },
    { "game_metadata.version", CVAR_STRING, "Game's version number", &game_metadata.version, "1.0" },
    { "game_metadata.icon", CVAR_STRING, "Game's icon filename", &game_metadata.icon, "metadata/icon.png" },
    { "game_metadata.readme", CVAR_STRING, "Game's README filename", &game_metadata.readme, "" },
    { "game_metadata.deployment", CVAR_BOOL, "True if this is a production build", &game_metadata.deployment, "false" },
    { "game_metadata.compile_ruby", CVAR_BOOL, "True if production builds cook Ruby source code",
      &game_metadata.compile_ruby, "false" },
    { "game_metadata.packageid", CVAR_STRING, "Package ID in reverse-domain format", &game_metadata.packageid, "" },
    { "game_metadata.vrmode", CVAR_INT, "VR mode", &game_metadata.vrmode, "0" },
    { "game_metadata.hd", CVAR_BOOL, "True if hd rendering should be used.", &game_metadata.hd, "false" },
    { "game_metadata.allscreen", CVAR_BOOL,
      "True if letter boxing should be removed (allowing rendering outside of the 16:9 safe area). hd=true must be "
      "set for allscreen to be respected.",
      &game_metadata.allscreen, "false" },
    { "game_metadata.allscreen_max_scale", CVAR_INT, "Provides the maximum scale allowed 16:9 safe area for game.",
      &game_metadata.allscreen_max_scale, "100" },
    { "game_metadata.scale_quality", CVAR_INT,
      "Defines the render scale quality for sprites. scale_quality=0 (default) is nearest neighbor, scalequality=1 "
      "is linear, scalequality=2 is antialiased.",
      &game_metadata.scale_quality, "0" },
    { "game_metadata.highdpi", CVAR_BOOL, "If set to true, game will be rendered with High DPI.",
      &game_metadata.highdpi, "false" },
    { "game_metadata.orientation", CVAR_STRING, "Valid values are landscape and portrait", &game_metadata.orientation,
      "landscape" },
    { "game_metadata.sprites_directory", CVAR_STRING,
      "The directory that will recursively searched for texture atlases.", &game_metadata.sprites_directory,
      "sprites" },
    { "game_metadata.remote_hotload", CVAR_BOOL, "True if remote hotloading should be enabled in build.",
      &game_metadata.remote_hotload, "false" },
};

static const char *key_of(const GameMetadataCvar &row)
{
    // Every row's name starts with the prefix, so the pointer stays inside the string.
    return row.name + SDL_strlen(GAME_METADATA_PREFIX);
}

// The row the file may set under this key (any case), or -1. Only start-up's command line and
// marker files decide a production build and remote hot loading.
static int row_for_key(const char *key)
{
    // The file's key is compared without case, so "GameID" finds row 2, while the start-up-only
    // test below compares the table's own lowercase key, so no casing of deployment or
    // remote_hotload gets through.
    for (int i = 0; i < GAME_METADATA_CVAR_COUNT; i++) {
        const char *k = key_of(GAME_METADATA_CVARS[i]);
        if (SDL_strcasecmp(k, key) == 0) {
            bool start_up_only = SDL_strcmp(k, "deployment") == 0 || SDL_strcmp(k, "remote_hotload") == 0;
            // A start-up-only key answers -1 like an unknown one, so the loader reports it as an
            // unknown key.
            return start_up_only ? -1 : i;
        }
    }
    return -1;
}

// The fields that name a file or folder of the game, read through the search path: a value
// must stay inside it (no absolute path, ".." or backslash); empty means none.
static bool names_a_game_path(int row)
{
    const char *k = key_of(GAME_METADATA_CVARS[row]);
    return SDL_strcmp(k, "icon") == 0 || SDL_strcmp(k, "readme") == 0 || SDL_strcmp(k, "sprites_directory") == 0;
}

// One kind of line the loader leaves out. A file of a million such lines gets one warning per
// kind, naming the first and counting the others.
struct Skipped
{
    // How many lines of this kind were skipped; first_line is 1-based.
    int count;
    unsigned first_line;
    const char *key;   // into the file's lines; NULL for a line that is no pair
    const char *value; // likewise
};

static void skip(Skipped *s, unsigned line, const char *key, const char *value)
{
    // The test reads count before the increment, so only the first line of the kind is recorded
    // and later ones only add to the count.
    if (s->count++ == 0) {
        s->first_line = line;
        s->key = key;
        s->value = value;
    }
}

// The kind's warning: its first line in the usual words, and how many more there were.
static void warn_kind(const Skipped &s, const char *first)
{
    // first is NULL when escaping or formatting ran out of memory; then the kind logs nothing at
    // all.
    if (!first) {
        return;
    }
    // For example, three unknown keys give one warning ending "(and 2 more like it)".
    if (s.count == 1) {
        log_warn("Engine", "%s", first);
    } else {
        log_warn("Engine", "%s (and %d more like it)", first, s.count - 1);
    }
}

// The game's text is escaped before it reaches a terminal.
static void warn_skipped(const Skipped &invalid, const Skipped &unknown, const Skipped &outside)
{
    if (invalid.count > 0) {
        char *first = alloc_printf("Invalid metadata on line %u, ignored", invalid.first_line);
        warn_kind(invalid, first);
        SDL_free(first);
    }
    if (unknown.count > 0) {
        // The unknown-key warning names only the key, not its line; a NULL from escaping leaves
        // first NULL.
        char *key = text_escape_controls(unknown.key);
        char *first = key ? alloc_printf("Unknown game metadata key '%s', ignoring", key) : nullptr;
        warn_kind(unknown, first);
        SDL_free(first);
        SDL_free(key);
    }
    if (outside.count > 0) {
        char *key = text_escape_controls(outside.key);
        char *value = text_escape_controls(outside.value);
        char *first = key && value ? alloc_printf("Game metadata %s '%s' on line %u is not a path inside the game "
                                                  "folder, ignoring",
                                                  key, value, outside.first_line)
                                   : nullptr;
        warn_kind(outside, first);
        SDL_free(first);
        SDL_free(key);
        SDL_free(value);
    }
}

static void lock_all()
{
    for (const GameMetadataCvar &row : GAME_METADATA_CVARS) {
        cvar_lock(row.name);
    }
}

// Sets packageid to "org.<devid>.<gameid>" when it is empty; false when that can't be done.
static bool derive_packageid()
{
    // A packageid set by the file is kept as it is.
    if (game_metadata.packageid && *game_metadata.packageid) {
        return true;
    }
    // A NULL devid or gameid gives an empty segment; devid "mystudio" and gameid "mygame" give
    // "org.mystudio.mygame".
    char *id = alloc_printf("org.%s.%s", game_metadata.devid ? game_metadata.devid : "",
                            game_metadata.gameid ? game_metadata.gameid : "");
    if (!id) {
        return false;
    }
    // This runs before lock_all in game_metadata_load, while the cvars are still unlocked; only a
    // result of exactly 1 counts as success.
    bool ok = cvar_set_by_name("game_metadata.packageid", id) == 1;
    SDL_free(id);
    return ok;
}

int game_metadata_register_cvars()
{
    for (const GameMetadataCvar &row : GAME_METADATA_CVARS) {
        // On a failure the rows before it stay created and locked.
        if (!cvar_create(row.name, row.type, row.description, row.storage, row.default_text)) {
            return 0;
        }
        cvar_lock(row.name);
    }
    return 1;
}

int game_metadata_load(const char *path)
{
    int count = 0;
    bool cut = false;
    char **lines = file_read_lines_within(path, FILE_CONFIG_MAX_LINES, FILE_CONFIG_MAX_BYTES, &count, &cut);
    // An unreadable file returns before the reset below, so every cvar keeps its value and its
    // lock.
    if (!lines) {
        return 0;
    }
    if (cut) {
        log_warn("Engine", "%s is longer than %d lines or %u bytes; the rest is ignored", path, FILE_CONFIG_MAX_LINES,
                 (unsigned)FILE_CONFIG_MAX_BYTES);
    }
    // Every row is unlocked and reset, deployment and remote_hotload included, so no value from an
    // earlier load or an earlier override survives a key the file leaves out.
    for (const GameMetadataCvar &row : GAME_METADATA_CVARS) {
        cvar_unlock(row.name);
        cvar_set_by_name(row.name, row.default_text);
    }
    bool present[GAME_METADATA_REQUIRED] = {};
    Skipped invalid = {}, unknown = {}, outside = {};
    for (int i = 0; i < count; i++) {
        char *key;
        char *value;
        unsigned line = (unsigned)i + 1;
        // A line that parses but yields no key is passed over without a warning.
        if (!config_parse_line(lines[i], &key, &value)) {
            skip(&invalid, line, nullptr, nullptr);
            continue;
        }
        if (!key) {
            continue;
        }
        int row = row_for_key(key);
        if (row < 0) {
            skip(&unknown, line, key, nullptr);
            continue;
        }
        // An empty value passes because empty means none; a rejected path leaves the row at its
        // default.
        if (names_a_game_path(row) && *value && !file_path_confined(value)) {
            skip(&outside, line, key, value);
            continue;
        }
        // Lines apply in order, so a key given twice ends with its last value.
        cvar_set_by_name(GAME_METADATA_CVARS[row].name, value);
        if (row < GAME_METADATA_REQUIRED) {
            present[row] = true;
        }
    }
    // key and value pointers still point into lines, which are freed only after this.
    warn_skipped(invalid, unknown, outside);
    int result = 1;
    // A file with no lines never counts as complete.
    bool all_present = count > 0;
    for (bool p : present) {
        all_present = all_present && p;
    }
    if (!all_present) {
        log_error("Engine", "Metadata file does not have all required fields!");
        result = 0;
    }
    // The package id is derived even when required keys are missing, from whatever devid and
    // gameid then hold.
    if (!derive_packageid()) {
        result = 0;
    }
    file_free_lines(lines);
    // Locking comes last so that the package id could still be assigned above.
    lock_all();
    return result;
}

int game_metadata_override(const char *name, const char *text)
{
    // The prefix is checked before unlocking, so a name outside the table is never unlocked; any
    // game_metadata row can be set this way, not only deployment and remote_hotload.
    if (!name || SDL_strncmp(name, GAME_METADATA_PREFIX, SDL_strlen(GAME_METADATA_PREFIX)) != 0 || !cvar_unlock(name)) {
        return 0;
    }
    int ok = cvar_set_by_name(name, text);
    // The cvar is locked again even when the assignment failed.
    cvar_lock(name);
    return ok;
}
