// controller_mapping.h - the user's game-controller mapping file. A line made by the binding
// screen is checked, added to the media layer's mappings and appended to
// user_controller_mappings.txt in the write directory, which start-up reads back at the next
// start. Simulation thread (inside FFI::Misc#add_controller_config).
#pragma once

#include <cstddef>

constexpr const char *CONTROLLER_USER_MAPPINGS = "user_controller_mappings.txt";

// Refuses a line holding CR, LF or NUL (-1, reason in SDL_GetError): in the file it would
// become mapping lines of its own. Otherwise adds it to the media layer's mappings (a line
// the media layer rejects is still kept, as the player made it) and appends it, ended by
// "\n", to write_dir/user_controller_mappings.txt, after a "\n" when the file holds a last
// line without one. 0 on success, -1 with the reason when the file can't be written.
int controller_mapping_add(const char *write_dir, const char *line, size_t len);
