// platform_console_posix.cpp - platform_console.h over POSIX: a terminal, not merely a
// character device (/dev/null is one too).
#include "platform/platform_console.h"

#include <unistd.h>

bool platform_stdout_is_console()
{
    return isatty(STDOUT_FILENO) == 1;
}
