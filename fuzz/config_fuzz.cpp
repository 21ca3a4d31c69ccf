// config_fuzz - libFuzzer target for cvar and game metadata files: any bytes load as lines
// through the engine's readers, registered and pending cvars alike, and shut down cleanly.
#include "base/cvar.h"
#include "base/log.h"
#include "base/metadata.h"
#include "fuzz_vfs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzz_vfs_put(data, size);
    static int32_t known_int;
    static char *known_text;
    cvar_create_int("a.int", "fuzz", &known_int, 0);
    cvar_create_string("a.text", "fuzz", &known_text, "");
    game_metadata_register_cvars();
    game_metadata_load(path);
    cvar_load_file(path);
    LogEntry *pending = log_take_pending();
    log_free_entries(pending);
    cvar_shutdown();
    return 0;
}
