# cmake -DDUMP_SYMS=... -DBINARY=... -DOUT=<symbols folder> -P DumpSymbols.cmake
# Writes BINARY's Breakpad symbols where the stack walker looks for them:
# OUT/<module>/<id>/<module>.sym, the id taken from the file's MODULE line.
execute_process(COMMAND ${DUMP_SYMS} ${BINARY} OUTPUT_FILE ${OUT}.tmp RESULT_VARIABLE result ERROR_QUIET)
if(NOT result EQUAL 0)
    file(REMOVE ${OUT}.tmp)
    message(FATAL_ERROR "dump_syms failed on ${BINARY}")
endif()
file(STRINGS ${OUT}.tmp first LIMIT_COUNT 1)
string(REGEX MATCH "^MODULE [^ ]+ [^ ]+ ([0-9A-Fa-f]+) (.+)$" matched "${first}")
if(NOT matched)
    message(FATAL_ERROR "dump_syms wrote no MODULE line for ${BINARY}")
endif()
set(id ${CMAKE_MATCH_1})
set(module ${CMAKE_MATCH_2})
file(REMOVE_RECURSE ${OUT}/${module})
file(MAKE_DIRECTORY ${OUT}/${module}/${id})
file(RENAME ${OUT}.tmp ${OUT}/${module}/${id}/${module}.sym)
