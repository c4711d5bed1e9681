# The EGL implementation over GLX and Xlib.
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Attribute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PlatformConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PlatformDisplay.cpp)
