# Layers.cmake - tessaroven_layer(), which makes one folder of src/ into the static library of
# the same name. Sources are found by folder: a new .cpp in src/<layer>/ is built into that
# layer's library with no edit here. A layer links only the layers it stands on (and so what
# is under those), never one above it nor a sibling it was not given: the layers form a tree,
# and a call the wrong way fails to link, which the layer_check_<layer> executables prove for
# every object of every layer, not only the ones a program pulls in.
#
# tessaroven_layer(<name> [ON <lower layers>...] [USES <libraries>...] [EXCLUDE <files>...])
# also makes <name>_asan, built with ASan and UBSan over the lower layers' _asan variants,
# when the sanitizer builds are on.
function(tessaroven_layer name)
    cmake_parse_arguments(ARG "" "" "ON;USES;EXCLUDE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    set(variants "")
    if(TESSAROVEN_SANITIZERS AND TESSAROVEN_TESTS)
        set(variants _asan)
    endif()
    foreach(variant "" ${variants})
        set(target ${name}${variant})
        if(sources)
            add_library(${target} STATIC ${sources})
            target_compile_options(${target} PRIVATE ${TESSAROVEN_WARNINGS})
            set(scope PUBLIC)
        else()
            add_library(${target} INTERFACE) # a layer with no sources yet
            set(scope INTERFACE)
        endif()
        target_include_directories(${target} ${scope} ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${target} ${scope} ${ARG_USES})
        foreach(lower IN LISTS ARG_ON)
            target_link_libraries(${target} ${scope} ${lower}${variant})
        endforeach()
        if(variant)
            target_compile_options(${target} ${scope} -fsanitize=address,undefined -fno-omit-frame-pointer
                                                      -fno-sanitize-recover=undefined)
            target_link_options(${target} ${scope} -fsanitize=address,undefined)
        endif()
    endforeach()
    if(sources AND TESSAROVEN_TESTS)
        # Every object of the layer, linked against the layers under it alone.
        set(check_main ${CMAKE_BINARY_DIR}/layer_check_main.cpp)
        if(NOT EXISTS ${check_main})
            file(WRITE ${check_main} "int main() { return 0; }\n")
        endif()
        add_executable(layer_check_${name} ${check_main})
        target_link_libraries(layer_check_${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
    endif()
endfunction()
