# Tests of the OpenGL ES buffers, vertex arrays and draws over the scripted
# desktop driver.
vorn_add_gtest(gles_draws_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/draws/BuffersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/draws/VertexArraysTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/draws/SamplerSetupTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)

# The same on real contexts under X: desktop buffers and pixels read back.
find_package(X11 REQUIRED)
vorn_add_gtest(gles_draws_real_contexts_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/draws/DrawsOnRealContextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp
  LIBS vorn_emulator_core vorn_gles_frame_testing X11::X11
  DISPLAY)
