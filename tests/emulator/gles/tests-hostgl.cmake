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
# Libraries that are found but fail to open (an undefined symbol under
# immediate binding), copied under desktop library names: in "fakegl-none"
# under all three; in "fakegl-last" under the first two, beside a loadable
# "libGL.so"; in "fakegl-second" under the first, beside a loadable
# "libGL.so.1" (the fake wrapper's copy) and "libGL.so".
add_library(vorn_fake_gl_unloadable SHARED ${hostgl_dir}/FakeGLUnloadable.c)
set_target_properties(vorn_fake_gl_unloadable PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fakegl-unloadable)
foreach(copy fakegl-none/libGL_wrapper.so fakegl-none/libGL.so.1 fakegl-none/libGL.so
             fakegl-last/libGL_wrapper.so fakegl-last/libGL.so.1 fakegl-second/libGL_wrapper.so)
  add_custom_command(TARGET vorn_fake_gl_unloadable POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vorn_fake_gl_unloadable> ${CMAKE_CURRENT_BINARY_DIR}/${copy})
endforeach()
add_library(vorn_fake_gl_last_resort SHARED ${hostgl_dir}/FakeGLLastResort.c)
set_target_properties(vorn_fake_gl_last_resort PROPERTIES OUTPUT_NAME GL
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fakegl-last)
add_custom_command(TARGET vorn_fake_gl_last_resort POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vorn_fake_gl_last_resort> ${CMAKE_CURRENT_BINARY_DIR}/fakegl-second/libGL.so)
add_custom_command(TARGET vorn_fake_gl_wrapper POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vorn_fake_gl_wrapper> ${CMAKE_CURRENT_BINARY_DIR}/fakegl-second/libGL.so.1)
add_executable(vorn_hostgl_probe ${hostgl_dir}/HostGLProbe.cpp)
target_link_libraries(vorn_hostgl_probe PRIVATE vorn_emulator_core)

vorn_add_gtest(emulator_hostgl_loading_tests
  SOURCES ${hostgl_dir}/ImportsTest.cpp
  LIBS vorn_emulator_core)
add_dependencies(emulator_hostgl_loading_tests
  vorn_hostgl_probe vorn_fake_gl_wrapper vorn_fake_gl_forwarding_wrapper
  vorn_fake_gl_unloadable vorn_fake_gl_last_resort)
target_compile_definitions(emulator_hostgl_loading_tests PRIVATE
  VORN_HOSTGL_PROBE="$<TARGET_FILE:vorn_hostgl_probe>"
  VORN_FAKE_GL_DIR="${CMAKE_CURRENT_BINARY_DIR}/fakegl"
  VORN_FAKE_GL_FORWARDING_DIR="${CMAKE_CURRENT_BINARY_DIR}/fakegl-forwarding"
  VORN_FAKE_GL_NONE_DIR="${CMAKE_CURRENT_BINARY_DIR}/fakegl-none"
  VORN_FAKE_GL_LAST_DIR="${CMAKE_CURRENT_BINARY_DIR}/fakegl-last"
  VORN_FAKE_GL_SECOND_DIR="${CMAKE_CURRENT_BINARY_DIR}/fakegl-second")

vorn_add_gtest(emulator_hostgl_driver_tests DISPLAY
  SOURCES ${hostgl_dir}/RealDriverTest.cpp
  LIBS vorn_emulator_core)
target_compile_definitions(emulator_hostgl_driver_tests PRIVATE
  VORN_GL_DESKTOP_LIST="${PROJECT_SOURCE_DIR}/emulator/gen/lists/gl_desktop.list")
