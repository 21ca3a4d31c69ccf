# PublishTool.cmake - installs the packaging tool, tools/tessaroven-publish (a Ruby script),
# beside the executable, where the store wizard and the README look for it. Building the
# executable alone (build.sh) brings it up to date too.
set(PUBLISH_TOOL_SOURCE ${CMAKE_SOURCE_DIR}/tools/tessaroven-publish)
set(PUBLISH_TOOL ${CMAKE_BINARY_DIR}/tessaroven-publish)
add_custom_command(OUTPUT ${PUBLISH_TOOL}
    COMMAND ${CMAKE_COMMAND} -E copy ${PUBLISH_TOOL_SOURCE} ${PUBLISH_TOOL}
    DEPENDS ${PUBLISH_TOOL_SOURCE}
    COMMENT "Installing tessaroven-publish beside the executable")
add_custom_target(publish_tool DEPENDS ${PUBLISH_TOOL})
add_dependencies(tessaroven publish_tool)
