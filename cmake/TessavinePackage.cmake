# Installation layout and the Debian package (CPack), built by scripts/package.
#   /usr/bin                 tessavine, tessavine-lab, tessavine-ctl
#   /usr/lib/tessavine       tessavine-window (the window process), libUsbInterface.so, Updater,
#                            tessavine-crash-reporter, and with Breakpad the stack
#                            walker minidump_stackwalk and the symbols of both programs (symbols/PROGRAM/ID/PROGRAM.sym)
#   /usr/share/tessavine     theme.pak, theme.dat, lab/ (the bundled lab and sample firmware)
#   desktop entry, hicolor icon, AppStream metadata, manual pages, udev rule, copyright, changelog, the bash
#   completion of tessavine-ctl, the systemd user unit (/usr/lib/systemd/user/tessavine.service)
# The client tells this layout from a portable folder by itself (see src/app/paths.h).
set(tessavine_data ${CMAKE_SOURCE_DIR}/data)

# What the client runs with, and nothing else (no tests, no benchmarks): scripts/run and
# scripts/package build this.
add_custom_target(client DEPENDS tessavine tessavine-window tessavine-lab tessavine-ctl tessavine-crash-reporter Updater
    UsbInterface theme_pak theme_dat default_lab sample_firmware)
# cpack installs what "client" built without building everything first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(tessavine_generated ${CMAKE_BINARY_DIR}/package-files)

install(TARGETS tessavine tessavine-lab tessavine-ctl RUNTIME DESTINATION bin)
install(TARGETS tessavine-window Updater tessavine-crash-reporter RUNTIME DESTINATION lib/tessavine)
# The reporter runs the stack walker and reads the symbols from its own folder.
if(TESSAVINE_HAVE_BREAKPAD)
    install(PROGRAMS ${TESSAVINE_APP_DIR}/minidump_stackwalk DESTINATION lib/tessavine)
    install(DIRECTORY ${TESSAVINE_APP_DIR}/symbols DESTINATION lib/tessavine)
endif()
install(TARGETS UsbInterface LIBRARY DESTINATION lib/tessavine)
install(FILES ${TESSAVINE_APP_DIR}/theme.pak ${TESSAVINE_APP_DIR}/theme.dat DESTINATION share/tessavine)
install(FILES ${TESSAVINE_APP_DIR}/lab/default-lab.json ${TESSAVINE_APP_DIR}/lab/sample-firmware.bin
    DESTINATION share/tessavine/lab)
install(FILES ${TESSAVINE_APP_DIR}/firmware/lab-sample.bin ${TESSAVINE_APP_DIR}/firmware/lab-sample.json
    DESTINATION share/tessavine/firmware)
install(FILES ${tessavine_data}/tessavine.desktop DESTINATION share/applications)
install(FILES ${tessavine_data}/tessavine.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${tessavine_data}/70-tessavine.rules DESTINATION lib/udev/rules.d)
install(FILES ${tessavine_data}/copyright DESTINATION share/doc/tessavine)
install(FILES ${tessavine_data}/bash-completion/tessavine-ctl DESTINATION share/bash-completion/completions)
# An alternative to the autostart entry for those who start their session's programs with systemd.
install(FILES ${tessavine_data}/tessavine.service DESTINATION lib/systemd/user)

# Files made at packaging time: the manual pages from the programs' own --help text, the
# metadata and changelog with the version filled in, compressed as Debian wants them.
configure_file(${tessavine_data}/tessavine.metainfo.xml ${tessavine_generated}/tessavine.metainfo.xml @ONLY)
configure_file(${tessavine_data}/changelog ${tessavine_generated}/changelog @ONLY)
install(FILES ${tessavine_generated}/tessavine.metainfo.xml DESTINATION share/metainfo)

find_program(HELP2MAN help2man)
find_program(GZIP gzip REQUIRED)
set(tessavine_package_outputs ${tessavine_generated}/changelog.gz)
add_custom_command(OUTPUT ${tessavine_generated}/changelog.gz
    COMMAND ${GZIP} -9nkf ${tessavine_generated}/changelog
    DEPENDS ${tessavine_generated}/changelog VERBATIM)
foreach(program tessavine tessavine-lab tessavine-ctl)
    set(page ${tessavine_generated}/${program}.1)
    if(program STREQUAL "tessavine")
        set(summary "configure USB gaming mice and keyboards")
    elseif(program STREQUAL "tessavine-ctl")
        set(summary "drive the running tessavine from the command line")
    else()
        set(summary "control the simulated device lab of tessavine")
    endif()
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
                --name=${summary} --section=1 --output=${page} $<TARGET_FILE:${program}>
        COMMAND ${GZIP} -9nf ${page}
        DEPENDS ${program}
        COMMENT "Writing the manual page ${program}(1)" VERBATIM)
    list(APPEND tessavine_package_outputs ${page}.gz)
    install(FILES ${page}.gz DESTINATION share/man/man1)
endforeach()
install(FILES ${tessavine_generated}/changelog.gz DESTINATION share/doc/tessavine)
# Part of "all" where help2man is there, so that cpack (and the "package" target) after a normal build finds
# every file it installs; scripts/run builds only "client" and needs no help2man. Sanitizer builds leave the
# pages out: their programs' --help would be the sanitizer's to judge.
if(HELP2MAN AND NOT TESSAVINE_SANITIZE)
    add_custom_target(package_files ALL DEPENDS ${tessavine_package_outputs})
else()
    add_custom_target(package_files DEPENDS ${tessavine_package_outputs})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessavine)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tessavine developers <developers@tessavine.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration client for USB gaming mice and keyboards")
# The synopsis comes from the summary; this is the extended description, one string.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessavine sets up USB gaming mice and keyboards: button assignments, DPI
steps, lighting, on-board and software macros, game mode and firmware
updates, in a desktop window. A udev rule gives the user of the active
session access to the devices and to the virtual input device. A simulated
device lab lets it be tried without a device.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# udev applies the rule; a machine without it (a container) runs the client all the same.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Our own maintainer scripts also keep CPack from adding ldconfig calls for the private device
# library in /usr/lib/tessavine, which is loaded by path and never through the linker's cache.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${tessavine_data}/postinst ${tessavine_data}/postrm)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
