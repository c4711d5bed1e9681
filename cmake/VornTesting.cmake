# Test helpers shared by every test directory.
find_package(GTest REQUIRED)
include(GoogleTest)

# A CI run (CI=true in the environment) must not pass with checks that did
# not run: a test target left out fails the configure, and a test that would
# skip fails instead (tests/support/Skip.h for the programs' own skips).
if("$ENV{CI}" STREQUAL "true" OR "$ENV{CI}" STREQUAL "1")
  set(VORN_UNDER_CI ON)
else()
  set(VORN_UNDER_CI OFF)
endif()

# vorn_tests_left_out(<what is missing and which tests it leaves out>)
function(vorn_tests_left_out why)
  if(VORN_UNDER_CI)
    message(FATAL_ERROR "CI=true and test targets are left out: ${why}")
  endif()
  message(WARNING "Test targets left out: ${why}")
endfunction()

# vorn_test_may_skip(<test>...): the test exits 77, saying why, when what it
# needs is missing; that is a skip outside CI and a failure under it.
function(vorn_test_may_skip)
  if(NOT VORN_UNDER_CI)
    set_tests_properties(${ARGN} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

# vorn_add_gtest(<name> SOURCES ... [LIBS ...] [DISPLAY] [TIMEOUT s]
#                [NO_ASAN <reason>])
# DISPLAY marks a test that needs an X display: it links the support
# library, which starts a private Xvfb when DISPLAY is unset.
# NO_ASAN marks a program that cannot run in the sanitizer build
# (VORN_SANITIZE): there it stays one test, unlisted, labelled "no-asan" and
# with the reason as a second label, and the sanitizer run leaves it out.
function(vorn_add_gtest name)
  cmake_parse_arguments(T "DISPLAY" "TIMEOUT;NO_ASAN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vorn_test_support GTest::gmock GTest::gtest_main Threads::Threads)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(label plain)
  if(T_DISPLAY)
    set(label display)
  endif()
  if(VORN_SANITIZE AND T_NO_ASAN)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${label};no-asan;${T_NO_ASAN}")
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${label})
endfunction()
