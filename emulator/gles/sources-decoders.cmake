# CPU decoders of the ES compressed formats (ETC1, ETC2/EAC, paletted, ASTC)
# used when the desktop driver lacks them.
set(decoders_dir ${CMAKE_CURRENT_LIST_DIR}/algorithms/decoders)
set(decoder_sources
  ${decoders_dir}/AlgAllocator.cpp
  ${decoders_dir}/AlgEngine.cpp
  ${decoders_dir}/Etc2TexelDecoders.cpp
  ${decoders_dir}/PalettedDecoder.cpp
  ${decoders_dir}/ASTC/AstcIntegerSequence.cpp
  ${decoders_dir}/ASTC/AstcBlockDecoder.cpp
  ${decoders_dir}/ASTC/AstcDecompress.cpp)
target_sources(vorn_emulator_core PRIVATE ${decoder_sources})
# The same list for test programs that build the decoders on their own (one
# of them links the system GL ES driver, which the emulator must not meet).
set_property(GLOBAL PROPERTY VORN_DECODER_SOURCES
  ${decoder_sources}
  ${CMAKE_CURRENT_LIST_DIR}/PixelFormatTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoggingManager.cpp)
