# The API core: KHR_debug store and entry points, error reporting, texture
# checks and pixel unpackers.
vorn_add_gtest(gles_khrdebug_store_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/khrdebug/MessageStoreTest.cpp
  LIBS vorn_emulator_core)
vorn_add_gtest(gles_api_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/apicore/ApiObjectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/apicore/KhrDebugEntryPointsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/apicore/ErrorReportingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/apicore/TexEntrypointsSharedTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)

# The unpackers on their own, built twice: plainly and with AddressSanitizer,
# which turns any read past the counted source region into a failure.
set(apicore_unpacker_sources
  ${CMAKE_CURRENT_LIST_DIR}/apicore/TextureUnpackerTest.cpp
  ${PROJECT_SOURCE_DIR}/emulator/gles/TextureUnpacker.cpp
  ${PROJECT_SOURCE_DIR}/emulator/gles/PixelFormatTables.cpp)
foreach(variant plain asan)
  vorn_add_gtest(gles_texture_unpacker_${variant}_test SOURCES ${apicore_unpacker_sources})
  target_include_directories(gles_texture_unpacker_${variant}_test PRIVATE ${PROJECT_SOURCE_DIR}/emulator)
endforeach()
target_compile_options(gles_texture_unpacker_asan_test PRIVATE -fsanitize=address -fno-omit-frame-pointer)
target_link_options(gles_texture_unpacker_asan_test PRIVATE -fsanitize=address)

# KHR_debug through the library's exports on debug contexts under X.
find_package(X11 REQUIRED)
vorn_add_gtest(gles_khrdebug_library_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/apicore/KhrDebugThroughLibraryTest.cpp
  LIBS X11::X11 ${CMAKE_DL_LIBS}
  DISPLAY)
target_compile_definitions(gles_khrdebug_library_test PRIVATE
  VORN_EMULATOR_LIBRARY="$<TARGET_FILE:VornEmulator>")
add_dependencies(gles_khrdebug_library_test VornEmulator)

# Speed checks are benchmark programs, run by hand; they are not tests.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(vorn_bench_gles_apicore ${CMAKE_CURRENT_LIST_DIR}/apicore/ApiCoreBenchmark.cpp)
  target_link_libraries(vorn_bench_gles_apicore PRIVATE vorn_emulator_core vorn_gl_recording vorn_test_support
                        benchmark::benchmark)
endif()
