// controller_mapping.h - the game-controller mapping files. A line made by the binding
// screen is checked, added to the media layer's mappings and appended to
// user_controller_mappings.txt in the write directory, which start-up reads back at the next
// start. Simulation thread (inside FFI::Misc#add_controller_config); the main thread during
// start-up for the reading.
#pragma once

#include <SDL_rwops.h>

#include <cstddef>

constexpr const char *CONTROLLER_USER_MAPPINGS = "user_controller_mappings.txt";
// The mapping lines start-up reads from all its files together: the media layer's own database
// holds about 2,000, and adding one costs time in proportion to those already known (40,000
// took half a minute).
constexpr int CONTROLLER_MAPPING_MAX_LINES = 4000;
constexpr size_t CONTROLLER_MAPPINGS_MAX_BYTES = 8 * 1024 * 1024; // the media layer's own list is a few hundred KiB

// Refuses a line holding CR, LF or NUL (-1, reason in SDL_GetError): in the file it would
// become mapping lines of its own. Otherwise adds it to the media layer's mappings (a line
// the media layer rejects is still kept, as the player made it) and appends it, ended by
// "\r\n", to write_dir/user_controller_mappings.txt, after a "\r\n" when the file holds a
// last line without a line end. 0 on success, -1 with the reason when the file can't be written.
int controller_mapping_add(const char *write_dir, const char *line, size_t len);

// Adds the first max_lines mapping lines (blank lines and "#" comments don't count, and never
// reach the media layer) of the file to the media layer's mappings, lines ending in "\r\n" or
// "\n" alike; *left_out, when
// given, gets the number of mapping lines beyond them. Closes rw. Answers the mapping lines
// read, or -1 with the reason in SDL_GetError (NULL rw, a file over
// CONTROLLER_MAPPINGS_MAX_BYTES, a failed read).
int controller_mapping_load(SDL_RWops *rw, int max_lines = CONTROLLER_MAPPING_MAX_LINES, int *left_out = nullptr);

// Reads each mapping file of the virtual file system in order (missing ones are skipped),
// at most max_lines mapping lines from all of them together; the lines left out, and a file
// that can't be read, are named in one warning per file. Returns the mapping lines read.
// Main thread, at start-up.
int controller_mappings_load(const char *const *paths, int count, int max_lines);
