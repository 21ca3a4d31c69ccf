# tessar_order_test.cmake - the runtime library's load order (cmake/TessarOrder.cmake) on small
# made-up trees: dependencies first, ready components by name, files by name; and each
# mistake in the declarations stops the configuration with a message naming it.
# Run by CTest: cmake -DTESSAR_ORDER=<TessarOrder.cmake> -DWORK=<scratch dir> -P this file.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/judge.cmake)

set(failures 0)

# A case: a name, the text of components.txt, the files to make (relative, "dir/" for a bare
# folder), and either "ORDER <files...>" or "ERROR <text the message must contain>".
function(order_case name components files kind)
    set(dir ${WORK}/${name}/tessar)
    file(REMOVE_RECURSE ${WORK}/${name})
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${dir}/components.txt "${components}")
    foreach(f IN LISTS files)
        if(f MATCHES "/$")
            file(MAKE_DIRECTORY ${dir}/${f})
        else()
            file(WRITE ${dir}/${f} "# ${f}\n")
        endif()
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -DTESSAR_DIR=${dir} -P ${TESSAR_ORDER}
        RESULT_VARIABLE status ERROR_VARIABLE text)
    judge(${name} "${status}" "${text}" ${kind} ${ARGN})
    set(failures ${failures} PARENT_SCOPE)
endfunction()

order_case(order "# the tree\nviews: base zeta\nbase:\nzeta: base\nalpha:\n"
    "views/b.rb;views/a.rb;base/z.rb;base/a_x.rb;base/a.rb;zeta/m.rb;alpha/k.rb;alpha/notes.txt"
    ORDER tessar/alpha/k.rb tessar/base/a.rb tessar/base/a_x.rb tessar/base/z.rb tessar/zeta/m.rb
          tessar/views/a.rb tessar/views/b.rb)
order_case(cycle "d:\na: d b\nb: c\nc: d a\ne: a\n" "a/x.rb;b/x.rb;c/x.rb;d/x.rb;e/x.rb"
    ERROR "has a cycle: a -> b -> c -> a")
order_case(self_cycle "a: a\n" "a/x.rb" ERROR "has a cycle: a -> a")
order_case(unknown_dependency "a: b\n" "a/x.rb" ERROR "a depends on b, which is not a component")
order_case(undeclared_folder "a:\n" "a/x.rb;b/y.rb" ERROR "tessar/b/ is not a component")
order_case(missing_folder "a:\nb: a\n" "a/x.rb" ERROR "declares b, but tessar/b/ doesn't exist")
order_case(file_outside "a:\n" "a/x.rb;loose.rb" ERROR "tessar/loose.rb is outside the components")
order_case(nested_folder "a:\n" "a/x.rb;a/more/" ERROR "tessar/a/more/ is a folder inside a component")
order_case(declared_twice "a:\na:\n" "a/x.rb" ERROR "declares a twice")
order_case(bad_line "a b\n" "a/x.rb" ERROR "\"a b\" is not \"component: dependencies\"")

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} load-order case(s) failed")
endif()
