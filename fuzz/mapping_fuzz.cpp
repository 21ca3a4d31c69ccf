// mapping_fuzz - libFuzzer target for controller mapping files: any bytes are read as
// metadata/game_controller_mappings.txt is at start-up, through controller_mapping_load into
// the media layer's mappings. The answer is -1 or a count within the limit, and the media
// layer never gains more mappings than the lines counted: the limit is what bounds start-up.
// Mappings stay in the media layer from input to input (each costs time in proportion to those
// known), so its game-controller part is started afresh when they have grown.
#include <SDL.h>

#include <cstdlib>

#include "input/controller_mapping.h"

constexpr size_t MAPPING_FUZZ_MAX_BYTES = 64 * 1024;
constexpr int MAPPING_FUZZ_MAX_LINES = 100; // a small limit, so inputs reach it
constexpr int MAPPING_FUZZ_RESTART = 20000; // mappings gained before a fresh start

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int at_start = -1;
    if (size > MAPPING_FUZZ_MAX_BYTES) {
        return 0;
    }
    if (at_start < 0 || SDL_GameControllerNumMappings() - at_start > MAPPING_FUZZ_RESTART) {
        if (at_start >= 0) {
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) < 0) {
            abort();
        }
        at_start = SDL_GameControllerNumMappings();
    }
    int before = SDL_GameControllerNumMappings();
    int left_out = -1;
    int lines = controller_mapping_load(SDL_RWFromConstMem(data, (int)size), MAPPING_FUZZ_MAX_LINES, &left_out);
    int gained = SDL_GameControllerNumMappings() - before;
    if (lines < -1 || lines > MAPPING_FUZZ_MAX_LINES || left_out < 0 || gained > SDL_max(lines, 0)) {
        fprintf(stderr, "fuzz: %d mapping lines read, %d left out, %d mappings gained\n", lines, left_out, gained);
        abort();
    }
    return 0;
}
