# Installs the compiler-manager part of the package into PREFIX and checks
# that the compiler library landed in its openglessl directory under the
# name the manager reads, identical to the built library.
file(REMOVE_RECURSE ${PREFIX})
execute_process(
  COMMAND ${CMAKE_COMMAND} -DCMAKE_INSTALL_PREFIX=${PREFIX} -P ${BUILD}/emulator/compiler-manager/cmake_install.cmake
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installing the compiler-manager directory failed: ${status}")
endif()
set(installed ${PREFIX}/${DIRECTORY}/openglessl/${NAME})
if(NOT EXISTS ${installed})
  message(FATAL_ERROR "no compiler library at ${installed}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${installed} ${LIBRARY} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${installed} is not the built ${LIBRARY}")
endif()
file(REMOVE_RECURSE ${PREFIX})
