# Tests of the OpenGL ES state entry points: errors, identification strings
# and capabilities.
vorn_add_gtest(gles_state_entry_points_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/state/StateEntryPointsTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)

# The same entry points through the wrappers on real contexts under X.
find_package(X11 REQUIRED)
vorn_add_gtest(gles_state_real_contexts_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/state/StateOnRealContextsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp
  LIBS vorn_emulator_core vorn_gles_frame_testing X11::X11
  DISPLAY)
