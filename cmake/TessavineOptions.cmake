# Compiler warnings and the sanitizer / fuzzer switches, applied to every target of ours.
# tessavine_warnings: the warning set; tessavine_options adds the strict Qt
# string rules for product code (tests may use plain literals).
add_library(tessavine_warnings INTERFACE)
target_compile_options(tessavine_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wformat=2 -Wimplicit-fallthrough)
add_library(tessavine_options INTERFACE)
# Threads for every part (Qt is threaded anyway), compiled with -pthread: one set of predefined macros
# (_REENTRANT), so the shared precompiled headers suit every library, GLib's users too.
find_package(Threads REQUIRED)
target_link_libraries(tessavine_options INTERFACE tessavine_warnings Threads::Threads)
target_compile_options(tessavine_options INTERFACE -pthread)
target_compile_definitions(tessavine_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER
    QT_STRICT_ITERATORS QT_NO_FOREACH)

if(TESSAVINE_SANITIZE OR TESSAVINE_FUZZ)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(TESSAVINE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TESSAVINE_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
