# Checks that a library's dynamic symbol table defines exactly the expected
# names: for libnlgate.so, nlgate_, the sci_ functions of the built and
# unlisted rows of the gateway table and the nlgate_ functions of the solver
# interface; for another library, the names given.
#   cmake -DLIBRARY=libnlgate.so -DTABLE=gateway_table.def -DINTERFACE=solver_interface.h
#         -DNM=nm -P check_exports.cmake
#   cmake -DLIBRARY=libnlgate_ipopt.so -DEXPECTED=sci_nl_solve -DNM=nm -P check_exports.cmake
foreach(var LIBRARY NM)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_exports: ${var} not given")
  endif()
endforeach()

if(DEFINED EXPECTED)
  set(expected ${EXPECTED})
else()
  foreach(var TABLE INTERFACE)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "check_exports: ${var} not given")
    endif()
  endforeach()
  file(STRINGS "${TABLE}" rows REGEX "^NLGATE_(ROW|UNLISTED)\\([a-z0-9_]+\\)")
  set(expected nlgate_)
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "^NLGATE_[A-Z]+\\(([a-z0-9_]+)\\).*" "sci_\\1" symbol "${row}")
    list(APPEND expected ${symbol})
  endforeach()
  file(STRINGS "${INTERFACE}" declarations REGEX "^NLGATE_EXPORT [a-z ]+ (nlgate_[a-z_]+)\\(")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "^NLGATE_EXPORT [a-z ]+ (nlgate_[a-z_]+)\\(.*" "\\1" symbol "${declaration}")
    list(APPEND expected ${symbol})
  endforeach()
endif()
list(SORT expected)

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE table RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check_exports: ${NM} failed: ${errors}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(actual)
foreach(line IN LISTS lines)
  # "<address> <kind> <name>"; a versioned name keeps its "@..." suffix.
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
    list(APPEND actual "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT actual)

if(NOT actual STREQUAL expected)
  set(extra ${actual})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  if(actual)
    list(REMOVE_ITEM missing ${actual})
  endif()
  message(FATAL_ERROR "check_exports: ${LIBRARY}\n  exported but not expected: ${extra}\n"
                      "  expected but not exported: ${missing}")
endif()
list(LENGTH expected count)
message(STATUS "check_exports: exactly the ${count} expected symbols")
