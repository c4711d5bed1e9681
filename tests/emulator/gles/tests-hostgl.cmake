# Host GL loading, the GL error slot and the generated GL proxies.
set(hostgl_dir ${CMAKE_CURRENT_LIST_DIR}/hostgl)

vorn_add_gtest(emulator_hostgl_tests
  SOURCES
    ${hostgl_dir}/ErrorStackTest.cpp
    ${hostgl_dir}/FunctionTableTest.cpp
    ${hostgl_dir}/NativeProxyTest.cpp
    ${hostgl_dir}/ErrorProxyTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)
target_compile_definitions(emulator_hostgl_tests PRIVATE
  VORN_GL_DESKTOP_LIST="${PROJECT_SOURCE_DIR}/emulator/gen/lists/gl_desktop.list")
