# The OpenGL ES API core: error reporting, the KHR_debug store, the shared
# texture-entry checks and the client pixel-data unpackers.
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EntrypointsShared.cpp
  ${CMAKE_CURRENT_LIST_DIR}/khrdebug/MessageStore.cpp)
