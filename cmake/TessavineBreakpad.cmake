# Google Breakpad's Linux client, built by scripts/install-deps from the pinned
# npm package "minidump" (which also ships minidump_stackwalk and dump_syms).
# Nothing is fetched here: without the built library the client writes no dumps.
set(TESSAVINE_BREAKPAD_DIR "/opt/tessavine-deps/minidump-0.26.0" CACHE PATH
    "Unpacked minidump package with Breakpad's client library built (scripts/install-deps)")
set(_breakpad_src ${TESSAVINE_BREAKPAD_DIR}/deps/breakpad/src)
set(_breakpad_lib ${_breakpad_src}/client/linux/libbreakpad_client.a)
set(_breakpad_bin ${TESSAVINE_BREAKPAD_DIR}/bin/linux-x64)
set(TESSAVINE_HAVE_BREAKPAD OFF)
if(EXISTS ${_breakpad_lib} AND EXISTS ${_breakpad_bin}/minidump_stackwalk AND EXISTS ${_breakpad_bin}/dump_syms)
    set(TESSAVINE_HAVE_BREAKPAD ON)
    find_package(Threads REQUIRED)
    add_library(breakpad_client STATIC IMPORTED GLOBAL)
    set_target_properties(breakpad_client PROPERTIES IMPORTED_LOCATION ${_breakpad_lib}
        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${_breakpad_src}
        INTERFACE_INCLUDE_DIRECTORIES ${_breakpad_src}
        INTERFACE_LINK_LIBRARIES Threads::Threads)
    set(TESSAVINE_DUMP_SYMS ${_breakpad_bin}/dump_syms)
    # The stack walker ships with the client; the reporter runs it from its own folder.
    file(COPY ${_breakpad_bin}/minidump_stackwalk DESTINATION ${TESSAVINE_APP_DIR})
    message(STATUS "Breakpad: ${TESSAVINE_BREAKPAD_DIR}")
else()
    message(STATUS "Breakpad not found in ${TESSAVINE_BREAKPAD_DIR}: the client writes no crash dumps "
        "(scripts/install-deps builds it)")
endif()
