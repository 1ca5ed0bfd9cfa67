# tessavine_use_pch(TARGET LIBS...): the shared precompiled headers (cmake/TessavinePch.cmake) for TARGET,
# the Widgets ones when LIBS (what it links) hold Qt5::Widgets; nothing where they are not made.
function(tessavine_use_pch target)
    if(NOT TARGET tessavine_pch_core)
        return()
    endif()
    if("Qt5::Widgets" IN_LIST ARGN)
        target_precompile_headers(${target} REUSE_FROM tessavine_pch_widgets)
    else()
        target_precompile_headers(${target} REUSE_FROM tessavine_pch_core)
    endif()
endfunction()

# tessavine_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
#   One static library per source folder; its folder is the include root "src/".
function(tessavine_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE tessavine_options ${ARG_PRIVATE_LIBS})
    tessavine_use_pch(${name} ${ARG_PUBLIC_LIBS} ${ARG_PRIVATE_LIBS})
endfunction()

# tessavine_test(NAME SOURCES ... LIBS ... LABEL unit|browser|system [ENVIRONMENT ...] [TIMEOUT s])
#   A QtTest executable registered with ctest under its label.
function(tessavine_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;ARGS" ${ARGN})
    if(NOT ARG_LABEL)
        set(ARG_LABEL unit)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    # Each source alone, also in a batch build: a test class may hold members of types from its source's unnamed
    # namespace, which the compiler warns of once the source is included into a batch file.
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON UNITY_BUILD OFF
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE tessavine_warnings Qt5::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
    set(sanitizer_env "")
    if(TESSAVINE_SANITIZE)
        set(sanitizer_env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp")
    endif()
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TESSAVINE_BIN_DIR=${TESSAVINE_APP_DIR};TESSAVINE_SOURCE_DIR=${CMAKE_SOURCE_DIR};${sanitizer_env};${ARG_ENVIRONMENT}")
endfunction()
