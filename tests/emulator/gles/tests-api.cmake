# Tests of the OpenGL ES entry frame, its exports and the proc-address table.
find_package(X11 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS GLX)
vorn_add_gtest(gles_frame_exports_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/api/FrameExportsTest.cpp
  LIBS vorn_emulator_core vorn_gles_frame_testing)
target_compile_definitions(gles_frame_exports_test PRIVATE
  VORN_EMULATOR_LIBRARY="$<TARGET_FILE:VornEmulator>")
add_dependencies(gles_frame_exports_test VornEmulator)

vorn_add_gtest(gles_frame_no_context_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameNoContextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp
  LIBS vorn_emulator_core vorn_gles_frame_testing X11::X11)

vorn_add_gtest(gles_frame_pass_through_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/api/FramePassThroughTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp
  LIBS vorn_emulator_core vorn_gles_frame_testing X11::X11
  DISPLAY)

vorn_add_gtest(gles_api_object_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/api/ApiObjectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp
  LIBS vorn_emulator_core vorn_gles_frame_testing X11::X11
  DISPLAY)

# Speed checks are benchmark programs, run by hand; they are not tests.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(vorn_bench_gles_frame
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameBenchmark.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp)
  target_link_libraries(vorn_bench_gles_frame PRIVATE
    vorn_emulator_core vorn_gles_frame_testing vorn_test_support benchmark::benchmark X11::X11 OpenGL::GLX)
endif()

vorn_add_gtest(gles_list_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/api/GlesListTest.cpp)
target_compile_definitions(gles_list_test PRIVATE
  VORN_PYTHON="${Python3_EXECUTABLE}"
  VORN_GEN_SCRIPT="${PROJECT_SOURCE_DIR}/emulator/gen/generate.py"
  VORN_GEN_LISTS="${PROJECT_SOURCE_DIR}/emulator/gen/lists")
