# CPU decoders of the ES compressed formats (ETC1, ETC2/EAC, paletted, ASTC)
# used when the desktop driver lacks them.
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/algorithms/decoders/AlgAllocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/algorithms/decoders/AlgEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/algorithms/decoders/Etc2TexelDecoders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/algorithms/decoders/PalettedDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/algorithms/decoders/ASTC/AstcIntegerSequence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/algorithms/decoders/ASTC/AstcBlockDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/algorithms/decoders/ASTC/AstcDecompress.cpp)
