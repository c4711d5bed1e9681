# Tests of the EGL implementation.
find_package(OpenGL REQUIRED COMPONENTS GLX)
find_package(X11 REQUIRED)

vorn_add_gtest(egl_config_rules_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AttributeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConfigRulesTest.cpp
  LIBS vorn_emulator_core)

vorn_add_gtest(egl_api_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/EglErrorsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EglConfigsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EglContextsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EglSurfacesTest.cpp
  LIBS vorn_emulator_core OpenGL::GLX X11::X11
  DISPLAY)

vorn_add_gtest(egl_checker_support_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CheckerSupportTest.cpp
  LIBS vorn_emulator_core
  DISPLAY)

# Its own process: it stands in front of the driver's glXGetProcAddressARB.
vorn_add_gtest(egl_refused_context_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RefusedContextTest.cpp
  LIBS vorn_emulator_core OpenGL::GLX X11::X11 ${CMAKE_DL_LIBS}
  DISPLAY)

# Its own process: its cases fork children that create and release the EGL
# implementation, which must not share the X connections of a parent that
# has one.
vorn_add_gtest(egl_entry_frame_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EntryFrameTest.cpp
  LIBS vorn_emulator_core OpenGL::GLX ${CMAKE_DL_LIBS}
  DISPLAY)

# The shared library loaded as an application or the checker loads it.
add_executable(egl_lifecycle_probe ${CMAKE_CURRENT_LIST_DIR}/LibraryLifecycleProbe.cpp)
target_link_libraries(egl_lifecycle_probe PRIVATE ${CMAKE_DL_LIBS} X11::X11)
vorn_add_gtest(egl_library_lifecycle_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LibraryLifecycleTest.cpp
  DISPLAY)
add_dependencies(egl_library_lifecycle_test VornEmulator egl_lifecycle_probe)
target_compile_definitions(egl_library_lifecycle_test PRIVATE
  VORN_EMULATOR_LIBRARY="$<TARGET_FILE:VornEmulator>"
  VORN_LIFECYCLE_PROBE="$<TARGET_FILE:egl_lifecycle_probe>"
  VORN_EGL_LIST="${PROJECT_SOURCE_DIR}/emulator/gen/lists/egl.list")

# Speed checks are benchmark programs, run by hand; they are not tests.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(vorn_bench_egl_entry ${CMAKE_CURRENT_LIST_DIR}/EglEntryBenchmark.cpp)
  target_link_libraries(vorn_bench_egl_entry PRIVATE vorn_emulator_core vorn_test_support benchmark::benchmark)
endif()

vorn_add_gtest(egl_list_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EglListTest.cpp)
target_compile_definitions(egl_list_test PRIVATE
  VORN_PYTHON="${Python3_EXECUTABLE}"
  VORN_GEN_SCRIPT="${PROJECT_SOURCE_DIR}/emulator/gen/generate.py"
  VORN_EGL_LIST="${PROJECT_SOURCE_DIR}/emulator/gen/lists/egl.list")
