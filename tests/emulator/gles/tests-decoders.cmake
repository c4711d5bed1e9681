# CPU decoders of the compressed texture formats, built on their own so the
# tests depend on nothing else of the emulator.
set(decoders_test_dir ${CMAKE_CURRENT_LIST_DIR}/decoders)
find_package(PkgConfig REQUIRED)
pkg_check_modules(DECODERS_LOG4CPLUS REQUIRED IMPORTED_TARGET log4cplus)
get_property(decoder_sources GLOBAL PROPERTY VORN_DECODER_SOURCES)
add_library(vorn_decoders_under_test STATIC ${decoder_sources})
target_include_directories(vorn_decoders_under_test PUBLIC ${PROJECT_SOURCE_DIR}/emulator ${PROJECT_SOURCE_DIR})
target_link_libraries(vorn_decoders_under_test PUBLIC PkgConfig::DECODERS_LOG4CPLUS)

vorn_add_gtest(emulator_decoders_tests
  SOURCES
    ${decoders_test_dir}/AlgAllocatorTest.cpp
    ${decoders_test_dir}/AstcDecoderTest.cpp
    ${decoders_test_dir}/EtcDecoderTest.cpp
    ${decoders_test_dir}/PalettedDecoderTest.cpp
  LIBS vorn_decoders_under_test)
target_include_directories(emulator_decoders_tests PRIVATE ${decoders_test_dir})

# The same tests with the decoders and the tests under the address and
# undefined-behaviour sanitizers: any read past the given data fails them.
set(decoders_sanitize -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_library(vorn_decoders_under_sanitizers STATIC ${decoder_sources})
target_include_directories(vorn_decoders_under_sanitizers PUBLIC ${PROJECT_SOURCE_DIR}/emulator ${PROJECT_SOURCE_DIR})
target_compile_options(vorn_decoders_under_sanitizers PUBLIC ${decoders_sanitize})
target_link_options(vorn_decoders_under_sanitizers PUBLIC -fsanitize=address,undefined)
target_link_libraries(vorn_decoders_under_sanitizers PUBLIC PkgConfig::DECODERS_LOG4CPLUS)
vorn_add_gtest(emulator_decoders_sanitized_tests
  SOURCES
    ${decoders_test_dir}/AlgAllocatorTest.cpp
    ${decoders_test_dir}/AstcDecoderTest.cpp
    ${decoders_test_dir}/EtcDecoderTest.cpp
    ${decoders_test_dir}/PalettedDecoderTest.cpp
  LIBS vorn_decoders_under_sanitizers)
target_include_directories(emulator_decoders_sanitized_tests PRIVATE ${decoders_test_dir})

# Comparisons with independent decoders (the test material of the set-up).
vorn_add_gtest(emulator_decoders_reference_tests
  SOURCES ${decoders_test_dir}/AstcOracleTest.cpp
  LIBS vorn_decoders_under_test)
target_include_directories(emulator_decoders_reference_tests PRIVATE ${decoders_test_dir})

find_package(PNG QUIET)
if(PNG_FOUND)
  vorn_add_gtest(emulator_decoders_etc1_reference_tests
    SOURCES ${decoders_test_dir}/Etc1OracleTest.cpp
    LIBS vorn_decoders_under_test PNG::PNG)
  target_include_directories(emulator_decoders_etc1_reference_tests PRIVATE ${decoders_test_dir})
else()
  vorn_tests_left_out("libpng not found (libpng-dev): the ETC1 reference comparison emulator_decoders_etc1_reference_tests")
endif()

# The system's own EGL and GL ES libraries (never the emulator's).
find_library(DECODERS_SYSTEM_EGL NAMES EGL PATHS /usr/lib/x86_64-linux-gnu NO_DEFAULT_PATH)
find_library(DECODERS_SYSTEM_GLES NAMES GLESv2 PATHS /usr/lib/x86_64-linux-gnu NO_DEFAULT_PATH)
if(DECODERS_SYSTEM_EGL AND DECODERS_SYSTEM_GLES)
  vorn_add_gtest(emulator_decoders_driver_reference_tests
    SOURCES ${decoders_test_dir}/Etc2DriverOracleTest.cpp
    LIBS vorn_decoders_under_test ${DECODERS_SYSTEM_EGL} ${DECODERS_SYSTEM_GLES})
  target_include_directories(emulator_decoders_driver_reference_tests PRIVATE ${decoders_test_dir})
else()
  vorn_tests_left_out("the system's EGL or GL ES library not found (libegl-dev, libgles-dev): the ETC2/EAC driver comparison emulator_decoders_driver_reference_tests")
endif()

# Decode throughput; a benchmark program run by hand, not a test.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(vorn_bench_decoders ${decoders_test_dir}/DecoderBenchmark.cpp)
  target_include_directories(vorn_bench_decoders PRIVATE ${decoders_test_dir})
  target_link_libraries(vorn_bench_decoders PRIVATE vorn_decoders_under_test benchmark::benchmark)
endif()
