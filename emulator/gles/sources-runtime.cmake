target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LoggingManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeMemoryBlock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLExtensionStringParser.cpp)
