# CPU decoders of the compressed texture formats.
set(decoders_test_dir ${CMAKE_CURRENT_LIST_DIR}/decoders)

vorn_add_gtest(emulator_decoders_tests
  SOURCES
    ${decoders_test_dir}/AlgAllocatorTest.cpp
    ${decoders_test_dir}/AstcDecoderTest.cpp
    ${decoders_test_dir}/EtcDecoderTest.cpp
    ${decoders_test_dir}/PalettedDecoderTest.cpp
  LIBS vorn_emulator_core)
target_include_directories(emulator_decoders_tests PRIVATE ${decoders_test_dir})
