# Tests of the OpenGL ES context.
vorn_add_gtest(gles_context_state_blocks_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ContextStateBlocksTest.cpp
  LIBS vorn_emulator_core)
vorn_add_gtest(gles_context_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/context/ContextLifecycleTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/context/FirstMakeCurrentTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/context/ImplementationDependentValuesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/context/UnitTestHooksTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)
vorn_add_gtest(gles_context_banner_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/context/BannerTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)
vorn_add_gtest(gles_context_desktop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/context/RealDesktopTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording
  DISPLAY)
vorn_add_gtest(gles_context_egl_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/context/EglDrivenTest.cpp
  LIBS vorn_emulator_core
  DISPLAY)

# Speed checks are benchmark programs, run by hand; they are not tests.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(vorn_bench_gles_context ${CMAKE_CURRENT_LIST_DIR}/context/ContextBenchmark.cpp)
  target_link_libraries(vorn_bench_gles_context PRIVATE vorn_emulator_core vorn_gl_recording vorn_test_support
                        benchmark::benchmark)
endif()
