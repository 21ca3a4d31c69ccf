# Dependencies.cmake - the libraries the engine links, which each layer names for itself
# (src/<layer>/CMakeLists.txt): Debian's packages through pkg-config, the mruby that
# tools/setup.sh built into .deps/mruby (the script layer alone links it), and the patched
# stb_image.h it left in .deps/stb, which the render layer compiles itself.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(PHYSFS REQUIRED IMPORTED_TARGET physfs)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile ogg) # ogg: the setup headers read first
find_library(LODEPNG_LIBRARY lodepng REQUIRED)
find_path(LODEPNG_INCLUDE_DIR lodepng.h REQUIRED)

# Every patch of the two folders is in its series, which tools/setup.sh applies in order. An edit
# of a series, or a patch file added or removed, runs the check again at the next build.
include(${CMAKE_CURRENT_LIST_DIR}/PatchSeries.cmake)
foreach(folder mruby-patches stb-patches)
    set(patch_dir ${CMAKE_SOURCE_DIR}/tools/${folder})
    patch_series(${patch_dir} patch_list)
    file(GLOB patch_files CONFIGURE_DEPENDS ${patch_dir}/*.patch)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch_dir}/series)
endforeach()

set(MRUBY_DIR ${CMAKE_SOURCE_DIR}/.deps/mruby CACHE PATH "mruby build made by tools/setup.sh")
if(NOT EXISTS ${MRUBY_DIR}/build/host/lib/libmruby.a)
    message(FATAL_ERROR "mruby is not built: run tools/setup.sh first")
endif()
set(MRBC ${MRUBY_DIR}/build/host/bin/mrbc)

set(STB_IMAGE_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/.deps/stb/include CACHE PATH "patched stb_image.h made by tools/setup.sh")
if(NOT EXISTS ${STB_IMAGE_INCLUDE_DIR}/stb/stb_image.h)
    message(FATAL_ERROR "stb_image is not prepared: run tools/setup.sh first")
endif()
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/mruby-defines.txt MRUBY_DEFINES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/mruby-defines.txt)

add_library(mruby STATIC IMPORTED GLOBAL)
set_target_properties(mruby PROPERTIES IMPORTED_LOCATION ${MRUBY_DIR}/build/host/lib/libmruby.a)
target_include_directories(mruby SYSTEM INTERFACE ${MRUBY_DIR}/src/include ${MRUBY_DIR}/build/host/include)
target_compile_definitions(mruby INTERFACE ${MRUBY_DEFINES})
target_link_libraries(mruby INTERFACE m)
