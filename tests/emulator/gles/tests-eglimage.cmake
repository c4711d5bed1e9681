# EGL images through the EGL and OpenGL ES wrappers on real contexts under X.
find_package(X11 REQUIRED)
vorn_add_gtest(gles_egl_images_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eglimage/EglImagesTest.cpp
  LIBS vorn_emulator_core X11::X11
  DISPLAY)
target_compile_definitions(gles_egl_images_test PRIVATE
  VORN_TEST_COMPILER_MANAGER_DIR="${CMAKE_BINARY_DIR}/test-compiler-manager")
add_dependencies(gles_egl_images_test vorn_test_compiler)
