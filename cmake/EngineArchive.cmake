# EngineArchive.cmake - the files every game can count on, carried inside the executable: a ZIP
# archive appended to the linked binary, which the virtual file system mounts behind the game
# and installation directories. It holds the default font.ttf (DejaVu Sans from Debian's
# fonts-dejavu-core, taken at build time), console-logo.png (engine_files/, drawn by
# tools/make_console_logo.py), the exported manual's style sheet and pictures
# (engine_files/docs, the pictures drawn by tools/make_docs_images.py) and the phone wizard's
# pictures (engine_files/wizards/ios, drawn by tools/make_wizard_pictures.py), under the name
# the wizard reads them by and, for a development checkout of the runtime, under
# deploy_template/ as well.
set(ENGINE_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
if(NOT EXISTS ${ENGINE_FONT})
    message(FATAL_ERROR "${ENGINE_FONT} is missing: install fonts-dejavu-core (tools/setup.sh does)")
endif()
set(ENGINE_DOCS_FILES ${CMAKE_SOURCE_DIR}/engine_files/docs/docs.css
    ${CMAKE_SOURCE_DIR}/engine_files/docs/docs_search.gif ${CMAKE_SOURCE_DIR}/engine_files/docs/favicon.ico)
set(ENGINE_LOGO ${CMAKE_SOURCE_DIR}/engine_files/console-logo.png)
set(ENGINE_WIZARD_PICTURES brew-install-ideviceinstaller.png brew-install-libimobiledevice.png brew.png
    device-link.png identifiers.png profiles-folder.png profiles.png terminal.png xcode-downloads.png xcode.png)
list(TRANSFORM ENGINE_WIZARD_PICTURES PREPEND ${CMAKE_SOURCE_DIR}/engine_files/wizards/ios/)
set(ENGINE_WIZARD_DIR .tessaroven/sprites/wizards/ios)
set(ENGINE_ARCHIVE_DIR ${CMAKE_BINARY_DIR}/engine_archive)
set(ENGINE_ARCHIVE ${CMAKE_BINARY_DIR}/engine_archive.zip)
add_custom_command(OUTPUT ${ENGINE_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ENGINE_ARCHIVE_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ENGINE_ARCHIVE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${ENGINE_FONT} ${ENGINE_ARCHIVE_DIR}/font.ttf
    COMMAND ${CMAKE_COMMAND} -E copy ${ENGINE_LOGO} ${ENGINE_ARCHIVE_DIR}/console-logo.png
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/engine_files/tessaroven-controller.png ${ENGINE_ARCHIVE_DIR}/tessaroven-controller.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ENGINE_ARCHIVE_DIR}/docs
    COMMAND ${CMAKE_COMMAND} -E copy ${ENGINE_DOCS_FILES} ${ENGINE_ARCHIVE_DIR}/docs
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ENGINE_ARCHIVE_DIR}/${ENGINE_WIZARD_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${ENGINE_WIZARD_PICTURES} ${ENGINE_ARCHIVE_DIR}/${ENGINE_WIZARD_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ENGINE_ARCHIVE_DIR}/deploy_template/${ENGINE_WIZARD_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${ENGINE_WIZARD_PICTURES} ${ENGINE_ARCHIVE_DIR}/deploy_template/${ENGINE_WIZARD_DIR}
    COMMAND ${CMAKE_COMMAND} -E chdir ${ENGINE_ARCHIVE_DIR} ${CMAKE_COMMAND} -E tar cf ${ENGINE_ARCHIVE} --format=zip font.ttf console-logo.png tessaroven-controller.png docs .tessaroven deploy_template
    DEPENDS ${ENGINE_FONT} ${ENGINE_LOGO} ${CMAKE_SOURCE_DIR}/engine_files/tessaroven-controller.png ${ENGINE_DOCS_FILES}
            ${ENGINE_WIZARD_PICTURES}
    COMMENT "Packing the engine's own files")
add_custom_target(engine_archive DEPENDS ${ENGINE_ARCHIVE})
add_dependencies(tessaroven engine_archive)
set_property(TARGET tessaroven APPEND PROPERTY LINK_DEPENDS ${ENGINE_ARCHIVE})
# Appended after every link; PhysicsFS finds a ZIP archive at the end of any file.
add_custom_command(TARGET tessaroven POST_BUILD
    COMMAND sh -c "cat '${ENGINE_ARCHIVE}' >> '$<TARGET_FILE:tessaroven>'"
    VERBATIM)
