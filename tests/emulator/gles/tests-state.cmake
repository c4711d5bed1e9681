# Tests of the OpenGL ES state entry points: errors, identification strings
# and capabilities.
vorn_add_gtest(gles_state_entry_points_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/state/StateEntryPointsTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)
