// startup_script.h - start-up's interpreter steps (script_open, script_set_args) on a thread of
// their own, so that loading the runtime library overlaps with making the window and renderer,
// which must stay on the main thread.
#pragma once

// Starts opening the interpreter with the game's directories and the command line; the texts
// must live until startup_script_finish. Without a thread the steps run here. Main thread.
void startup_script_begin(const char *game_dir, const char *base_path, const char *write_dir, bool production, int argc,
                          char **argv);
// Waits for the steps; their failure ends the process through startup_failure. Main thread,
// once after startup_script_begin.
void startup_script_finish();
// Waits for the steps when they are still running and drops their outcome, so that nothing
// runs in the interpreter while the process exits. For startup_failure; main thread.
void startup_script_abandon();
