# Textures and pixel formats: tables, predicates, conversions and the
# texture and sampler entry points.
set(textures_tests_dir ${CMAKE_CURRENT_LIST_DIR}/textures)
vorn_add_gtest(gles_textures_formats_test
  SOURCES ${textures_tests_dir}/FormatTablesAndPredicatesTest.cpp
  LIBS vorn_emulator_core)
vorn_add_gtest(gles_textures_state_test
  SOURCES ${textures_tests_dir}/TextureStateEntryPointsTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)
find_package(X11 REQUIRED)
vorn_add_gtest(gles_textures_uploads_test
  SOURCES
    ${textures_tests_dir}/TextureUploadsOnRealContextsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp
  LIBS vorn_emulator_core vorn_gles_frame_testing X11::X11
  DISPLAY)

vorn_add_gtest(gles_textures_copies_test
  SOURCES ${textures_tests_dir}/TextureCopiesAndMipmapsTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)
vorn_add_gtest(gles_textures_copies_real_test
  SOURCES
    ${textures_tests_dir}/TextureCopiesOnRealContextsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp
  LIBS vorn_emulator_core vorn_gles_frame_testing X11::X11
  DISPLAY)
