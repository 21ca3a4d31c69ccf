// cmdline.h - the engine's own command-line options: the game directory and the options
// written with any number of leading dashes. Options the script runtime reads pass through.
#pragma once

struct CommandLine
{
    const char *game_dir; // the first argument without a leading dash, or NULL
    bool production;      // `production` was given
    const char *fatal;    // the start-up failure text of a bad option, or NULL
};

// Applies the options in order (cvar_set_by_name for fullscreen, windowed, no-tick, test and
// set) and stops at the first fatal one. Main thread, at start-up.
CommandLine cmdline_parse(int argc, char **argv);

// The command-line text handed to the runtime: every argument from argv[0] on, each followed
// by a blank, in a zero-filled buffer of 256 bytes (255 reach the script side). An argument
// that would take the running total past 253 is left out, and so is every later one; warn is
// called for each with the argument.
constexpr int ARGV_TEXT_SIZE = 256;
void argv_text_build(int argc, char **argv, char out[ARGV_TEXT_SIZE], void (*warn)(const char *arg));
