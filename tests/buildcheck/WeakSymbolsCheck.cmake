# Runs the shipped-library weak-symbol check on a library that keeps an
# unbound weak reference (must fail, naming it) and on one whose reference
# binds (must pass).
foreach(var CHECK NM UNBOUND BOUND)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DLIBRARY=${UNBOUND} -DNM=${NM} -P ${CHECK}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a library with an unbound weak reference")
endif()
if(NOT err MATCHES "vorn_test_missing_hook")
  message(FATAL_ERROR "the check failed without naming the symbol:\n${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DLIBRARY=${BOUND} -DNM=${NM} -P ${CHECK}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the check refused a library whose weak reference binds:\n${err}")
endif()
