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

# Stand-ins for the desktop library, each in its own directory as
# "libGL_wrapper.so", and a probe that loads the library in a fresh process.
add_library(vorn_fake_glcore SHARED ${hostgl_dir}/FakeGLCore.c)
set_target_properties(vorn_fake_glcore PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fakegl-forwarding)
add_library(vorn_fake_gl_wrapper SHARED ${hostgl_dir}/FakeGLWrapper.c)
set_target_properties(vorn_fake_gl_wrapper PROPERTIES OUTPUT_NAME GL_wrapper
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fakegl)
add_library(vorn_fake_gl_forwarding_wrapper SHARED ${hostgl_dir}/FakeGLForwardingWrapper.c)
# Keep the dependency although the wrapper itself uses nothing from it.
target_link_options(vorn_fake_gl_forwarding_wrapper PRIVATE "LINKER:--no-as-needed")
target_link_libraries(vorn_fake_gl_forwarding_wrapper PRIVATE vorn_fake_glcore)
set_target_properties(vorn_fake_gl_forwarding_wrapper PROPERTIES OUTPUT_NAME GL_wrapper
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fakegl-forwarding)
add_executable(vorn_hostgl_probe ${hostgl_dir}/HostGLProbe.cpp)
target_link_libraries(vorn_hostgl_probe PRIVATE vorn_emulator_core)

vorn_add_gtest(emulator_hostgl_loading_tests
  SOURCES ${hostgl_dir}/ImportsTest.cpp
  LIBS vorn_emulator_core)
add_dependencies(emulator_hostgl_loading_tests
  vorn_hostgl_probe vorn_fake_gl_wrapper vorn_fake_gl_forwarding_wrapper)
target_compile_definitions(emulator_hostgl_loading_tests PRIVATE
  VORN_HOSTGL_PROBE="$<TARGET_FILE:vorn_hostgl_probe>"
  VORN_FAKE_GL_DIR="${CMAKE_CURRENT_BINARY_DIR}/fakegl"
  VORN_FAKE_GL_FORWARDING_DIR="${CMAKE_CURRENT_BINARY_DIR}/fakegl-forwarding")

vorn_add_gtest(emulator_hostgl_driver_tests DISPLAY
  SOURCES ${hostgl_dir}/RealDriverTest.cpp
  LIBS vorn_emulator_core)
target_compile_definitions(emulator_hostgl_driver_tests PRIVATE
  VORN_GL_DESKTOP_LIST="${PROJECT_SOURCE_DIR}/emulator/gen/lists/gl_desktop.list")
