# Tests of the OpenGL ES framebuffer and renderbuffer entry points over the
# scripted desktop driver.
vorn_add_gtest(gles_framebuffers_entry_points_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/framebuffers/FramebufferEntryPointsTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)

# The state setters, state queries, query objects and syncs over the scripted
# desktop driver.
vorn_add_gtest(gles_state_and_queries_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/state/StateSetterTest.cpp ${CMAKE_CURRENT_LIST_DIR}/state/IntegerQueryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/QueriesAndSyncTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/TransformFeedbackTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)

# The same entry points through the wrappers on real contexts under X.
find_package(X11 REQUIRED)
vorn_add_gtest(gles_framebuffers_real_contexts_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/framebuffers/FramebuffersOnRealContextsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp
  LIBS vorn_emulator_core vorn_gles_frame_testing X11::X11
  DISPLAY)
