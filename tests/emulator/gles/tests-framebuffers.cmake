# Tests of the OpenGL ES framebuffer and renderbuffer entry points over the
# scripted desktop driver.
vorn_add_gtest(gles_framebuffers_entry_points_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/framebuffers/FramebufferEntryPointsTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)

# The fixed-function state setters over the scripted desktop driver.
vorn_add_gtest(gles_state_setters_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/state/StateSetterTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)
