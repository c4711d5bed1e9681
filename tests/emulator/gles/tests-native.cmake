# OpenGL ES call sequences compared with the machine's own ES driver: each
# runs through the library's exports and through the system libEGL and
# libGLESv2, in forked children under X.
find_package(X11 REQUIRED)
vorn_add_gtest(gles_native_oracle_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/native/NativeOracle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/EsAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/PixelsAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/TexturesAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/ImagesAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/ExtensionsAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/FramebufferReadsAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/StagesAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/ShaderTextAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/ExtensionStateAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/RandomAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/HostileCallsAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/Es31FeaturesAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/RepeatedCallsAgainstNativeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/UniformSettersAgainstNativeTest.cpp
  LIBS X11::X11 ${CMAKE_DL_LIBS}
  DISPLAY)
target_compile_definitions(gles_native_oracle_test PRIVATE
  VORN_EMULATOR_LIBRARY="$<TARGET_FILE:VornEmulator>")
add_dependencies(gles_native_oracle_test VornEmulator)
target_compile_definitions(gles_native_oracle_test PRIVATE
  VORN_TEST_COMPILER_MANAGER_DIR="${CMAKE_BINARY_DIR}/test-compiler-manager")
add_dependencies(gles_native_oracle_test vorn_test_compiler)
if(TARGET vornoc)
  # Set up by tests-realcompiler.cmake: the package's compiler library laid
  # out as installed.
  target_compile_definitions(gles_native_oracle_test PRIVATE
    VORN_REAL_COMPILER_MANAGER_DIR="${CMAKE_BINARY_DIR}/real-compiler-manager")
  add_dependencies(gles_native_oracle_test vorn_real_compiler_manager)
endif()
