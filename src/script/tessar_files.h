/* tessar_files.h - the script runtime library compiled into the executable: one bytecode
 * image per source file, in load order. The table is generated at build time from the
 * components tessar/components.txt declares (cmake/TessarOrder.cmake) and ends with an entry
 * whose path is NULL. Plain C: the generated table is compiled as C. */
#ifndef TESSAROVEN_CORE_TESSAR_FILES_H
#define TESSAROVEN_CORE_TESSAR_FILES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TessarFile
{
    const char *path;        /* as in the sources, "tessar/runtime_object/runtime.rb" */
    const uint8_t *bytecode; /* the interpreter's compiled image, size in its header */
} TessarFile;

extern const TessarFile tessar_files[];
extern const int tessar_file_count;

#ifdef __cplusplus
}
#endif

#endif
