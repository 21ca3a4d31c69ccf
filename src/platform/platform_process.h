// platform_process.h - facts about the running process that SDL does not give.
#pragma once

// The real path of the running executable (not argv[0]), allocated with SDL_malloc; NULL
// when it can't be found.
char *platform_executable_path();
// True when a message box could be shown without blocking a headless run: a real video
// driver is in use or a display is available.
bool platform_can_show_message_box();
// Main thread. Any process forked from now on ends when this one does: the media layer shows
// a message box from a child process of its own, which would otherwise stay on screen (and
// keep its display connection) after the process it speaks for was ended by a signal.
void platform_children_end_with_process();
