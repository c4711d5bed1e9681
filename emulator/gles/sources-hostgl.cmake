# Host GL loading, the error slot and the hand-written helpers of the GL
# proxies; the per-function proxy code is generated under emulator/gen.
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ErrorStack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLCallTrace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Imports.cpp)
