// bridge_audio.h - the per-tick walk over args.audio: starts a source for each new entry,
// updates the playing ones from their entries, writes cptr, length and playtime back, and
// removes finished and malformed entries. Simulation thread, after the frame is queued.
#pragma once

#include <mruby.h>

#include "audio/audio.h"

// The walk over the Hash the runtime's `audio` answered, after taking in the sounds the decoder
// thread has finished. Entries that are not Hashes, have no
// usable input, a non-CPtr cptr, or whose sound can't be started or has finished leave the
// Hash; a cptr that doesn't name a live source of this engine, or one another entry already
// claimed in this walk, gets a fresh source. Sources no entry claimed are stopped. Anything
// but an unfrozen Hash is ignored (nothing changes). Never raises: an exception inside the
// walk (out of memory, a key whose #hash raises) is logged as a warning and the sources
// stay as they are until the next complete walk.
void audio_walk(mrb_state *mrb, mrb_value audio);
