// platform_console.h - whether the standard output stream is an interactive terminal, so log
// lines may carry colour codes.
#pragma once

bool platform_stdout_is_console(); // any thread
