# The one way a named file is opened (beneath its folder, regular files only, never blocking, capped)
# and the lock around a read-change-write that other processes may race. Its own file, so that a
# build of the formats alone (the fuzzing build) has it without the rest of this folder.
set(_file_open_dir ${CMAKE_CURRENT_LIST_DIR})
tessavine_library(tessavine_file_open
    SOURCES ${_file_open_dir}/file_open.cpp ${_file_open_dir}/file_open.h ${_file_open_dir}/folder_lock.cpp
            ${_file_open_dir}/folder_lock.h
    PUBLIC_LIBS Qt5::Core)
