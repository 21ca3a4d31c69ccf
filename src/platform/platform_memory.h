// platform_memory.h - the process allocator's settings, made once at start-up.
#pragma once

// Keeps the C library's allocator from handing freed memory back to the system after every
// frame. The GL driver frees and re-grows blocks of many megabytes each frame; with the
// library's defaults every such cycle costs system calls and freshly zeroed pages, which at
// tens of thousands of sprites is most of the render thread's time. A setting the user made
// through the allocator's own environment variables is left alone. The heap's first stretch
// is asked to be backed by huge pages, which makes start-up's many megabytes of driver
// allocations far cheaper. Call first thing in main, before any other thread exists.
void platform_memory_tune();
