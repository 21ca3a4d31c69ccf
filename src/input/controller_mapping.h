// controller_mapping.h - game-controller mapping files: those start-up reads, and the user's
// file. A line made by the binding screen is checked, added to the media layer's mappings and
// appended to user_controller_mappings.txt in the write directory, which start-up reads back
// at the next start. Simulation thread (inside FFI::Misc#add_controller_config).
#pragma once

#include <cstddef>

constexpr const char *CONTROLLER_USER_MAPPINGS = "user_controller_mappings.txt";
// The mapping lines start-up reads from all its files together: the media layer's own database
// holds about 2,000, and adding one costs time in proportion to those already known (40,000
// took half a minute).
constexpr int CONTROLLER_MAPPING_MAX_LINES = 4000;

// Adds the mappings of each file of the virtual file system (missing ones are skipped), in
// order, reading at most max_lines mapping lines (blank lines and "#" comments don't count)
// from all of them together; the lines left out are named in one warning per file. Returns the
// mapping lines read. Main thread, at start-up.
int controller_mappings_load(const char *const *paths, int count, int max_lines);

// Refuses a line holding CR, LF or NUL (-1, reason in SDL_GetError): in the file it would
// become mapping lines of its own. Otherwise adds it to the media layer's mappings (a line
// the media layer rejects is still kept, as the player made it) and appends it, ended by
// "\n", to write_dir/user_controller_mappings.txt, after a "\n" when the file holds a last
// line without one. 0 on success, -1 with the reason when the file can't be written.
int controller_mapping_add(const char *write_dir, const char *line, size_t len);
