# Test helpers shared by every test directory.
find_package(GTest REQUIRED)
include(GoogleTest)

# vorn_add_gtest(<name> SOURCES ... [LIBS ...] [DISPLAY] [TIMEOUT s])
# DISPLAY marks a test that needs an X display: it links the support
# library, which starts a private Xvfb when DISPLAY is unset.
function(vorn_add_gtest name)
  cmake_parse_arguments(T "DISPLAY" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vorn_test_support GTest::gmock GTest::gtest_main Threads::Threads)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(label plain)
  if(T_DISPLAY)
    set(label display)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${label})
endfunction()
