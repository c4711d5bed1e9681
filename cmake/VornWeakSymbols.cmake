# Shipped shared libraries must not keep undefined weak references of their
# own: such a reference binds to nothing at run time and the code behind it
# is skipped silently. vorn_check_shipped_libraries() makes every shared
# library defined under the given source directories check itself right
# after it is linked: this file, run as a script, is the library's linker
# launcher (-DNM=... -P <this file> -- <link command>, the library being the
# link's -o file); with -DLIBRARY=<file> and no link command it only checks.

# The toolchain's and the C library's own optional hooks.
set(VORN_WEAK_SYMBOLS_ALLOWED
  "__gmon_start__|_ITM_|__cxa_finalize|__cxa_thread|__cxa_pure_virtual|pthread|__libc|_Jv_|__deregister|__register|__asan|__lsan|__ubsan|__sanitizer")

if(CMAKE_SCRIPT_MODE_FILE)
  set(link)
  set(after_separator FALSE)
  set(output_next FALSE)
  foreach(i RANGE 1 ${CMAKE_ARGC})
    if(after_separator AND DEFINED CMAKE_ARGV${i})
      list(APPEND link "${CMAKE_ARGV${i}}")
      if(output_next)
        set(LIBRARY "${CMAKE_ARGV${i}}")
      endif()
      string(COMPARE EQUAL "${CMAKE_ARGV${i}}" "-o" output_next)
    elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
      set(after_separator TRUE)
    endif()
  endforeach()
  if(NOT LIBRARY OR NOT NM)
    message(FATAL_ERROR "usage: cmake -DNM=<nm> -P VornWeakSymbols.cmake -- <link command with -o <library>>\n"
                        "   or: cmake -DNM=<nm> -DLIBRARY=<file> -P VornWeakSymbols.cmake")
  endif()
  if(link)
    execute_process(COMMAND ${link} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "linking ${LIBRARY} failed (${status})")
    endif()
  endif()
  execute_process(COMMAND ${NM} -D -C --undefined-only ${LIBRARY}
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(unbound)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*[wv][ \t]+(.+)$")
      set(symbol "${CMAKE_MATCH_1}")
      if(NOT symbol MATCHES "${VORN_WEAK_SYMBOLS_ALLOWED}")
        list(APPEND unbound "  ${symbol}")
      endif()
    endif()
  endforeach()
  if(unbound)
    if(link)
      # Nothing may pick the library up from a half-finished build.
      file(REMOVE ${LIBRARY})
    endif()
    list(JOIN unbound "\n" text)
    message(FATAL_ERROR "${LIBRARY} keeps undefined weak symbols (each needs a definition with its declared "
                        "signature):\n${text}")
  endif()
  return()
endif()

function(vorn_check_weak_symbols target)
  foreach(lang C CXX)
    set_property(TARGET ${target} PROPERTY ${lang}_LINKER_LAUNCHER
      ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE} --)
  endforeach()
endfunction()

function(_vorn_shared_libraries_under dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _vorn_shared_libraries_under(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every shared library of the shipped parts (tests build their own helpers).
function(vorn_check_shipped_libraries)
  foreach(dir IN LISTS ARGN)
    if(IS_DIRECTORY ${dir})
      _vorn_shared_libraries_under(${dir} libraries)
      foreach(t IN LISTS libraries)
        vorn_check_weak_symbols(${t})
      endforeach()
    endif()
  endforeach()
endfunction()
