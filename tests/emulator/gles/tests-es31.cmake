# Tests of the OpenGL ES 3.1 entry points through the wrappers on real
# contexts under X.
find_package(X11 REQUIRED)
vorn_add_gtest(gles_es31_real_contexts_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/es31/Es31OnRealContextsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp
  LIBS vorn_emulator_core vorn_gles_frame_testing X11::X11
  DISPLAY)
target_compile_definitions(gles_es31_real_contexts_test PRIVATE
  VORN_TEST_COMPILER_MANAGER_DIR="${CMAKE_BINARY_DIR}/test-compiler-manager")
add_dependencies(gles_es31_real_contexts_test vorn_test_compiler)

# The read-back of memory barriers over the scripted desktop driver.
vorn_add_gtest(gles_es31_scripted_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/es31/MemoryBarrierReadBackTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)
