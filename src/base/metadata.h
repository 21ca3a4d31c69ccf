// metadata.h - the game's description from metadata/game_metadata.txt, kept as 19 locked
// `game_metadata.*` cvars bound to the engine storage below. Start-up registers them, loads the
// file and sets deployment and remote_hotload from the command line and the marker files.
#pragma once

#include <cstdint>

#include "base/cvar.h"

// Engine storage of the game_metadata.* cvars. The texts are set only during start-up (and stay
// locked afterwards), so any thread may read them once start-up is done; read the numbers with
// cvar_read_int / cvar_read_bool.
struct GameMetadata
{
    char *devid;
    char *devtitle;
    char *gameid;
    char *gametitle;
    char *version;
    char *icon;
    char *readme;
    int32_t deployment;
    int32_t compile_ruby;
    char *packageid;
    int32_t vrmode;
    int32_t hd;
    int32_t allscreen;
    int32_t allscreen_max_scale;
    int32_t scale_quality;
    int32_t highdpi;
    char *orientation;
    char *sprites_directory;
    int32_t remote_hotload;
};

extern GameMetadata game_metadata;

struct GameMetadataCvar
{
    const char *name;
    CvarType type;
    const char *description;
    void *storage;
    const char *default_text;
};

constexpr int GAME_METADATA_CVAR_COUNT = 19;
extern const GameMetadataCvar GAME_METADATA_CVARS[GAME_METADATA_CVAR_COUNT];

constexpr const char *GAME_METADATA_DEFAULT_DEVID = "tessaroven-dev";
constexpr const char *GAME_METADATA_DEFAULT_DEVTITLE = "Tessaroven Developer";

// Registers and locks the 19 cvars in table order. 1, or 0 at the first failure (SDL_GetError).
// Main thread, in start-up.
int game_metadata_register_cvars();

// Resets the cvars to their defaults and applies the file's `key = value` lines (keys ignore
// case; deployment and remote_hotload can't be set from it; icon, readme and sprites_directory
// only to paths inside the game folder), read to FILE_CONFIG_MAX_LINES lines and
// FILE_CONFIG_MAX_BYTES bytes, with one warning per kind of line left out; derives an empty
// packageid as "org.<devid>.<gameid>" and locks the cvars again. 1 when the file held every required key
// (devid, devtitle, gameid, gametitle, version) and the package id could be made; 0 otherwise,
// also when the file can't be read (then nothing changes and nothing is logged). Main thread.
int game_metadata_load(const char *path);

// Sets one locked game_metadata cvar from start-up (deployment, remote_hotload): unlocks it,
// assigns the text and locks it again. 1 on success, 0 for an unknown name or a failed assignment.
int game_metadata_override(const char *name, const char *text);
